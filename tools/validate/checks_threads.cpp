// Threads: Process from a thread that did not create the instance, several
// instances processing at once, and instances with different settings
// interleaved on one thread.
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tools/validate/checks.h"
#include "tools/validate/operation_script.h"
#include "tools/validate/stream_session.h"

namespace kestrivox::validate {

// Loads a session on the calling thread, does the bulk of the processing on a second one, then
// resets and processes once more on the first, so the instance is handed over in both directions.
void CheckForeignThread(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    Session session(context, *module, context.seed() ^ 0x7E);
    if (!session.Start(HostSettings{64, 48000})) return;
    session.SetMicCount(3);
    session.SetDirection(-20.0);
    session.SetSpacing(0.06);
    session.SetSpeed(3);
    session.SetComparisonBudget(4, 2);
    const int64_t calls = context.Scaled(2000, 20000);
    // The session is used by one thread at a time: this one until the other
    // starts, then only the other until it is joined.
    std::thread worker([&] {
        // The worker has its own input buffer; the session and the context are the objects it
        // shares with the creating thread.
        std::vector<double> input;
        Rng& rng = session.rng();
        for (int64_t call = 0; call < calls && !context.failed(); ++call) {
            // Call 0 and every 97th after it use a random length up to 1500, far beyond the frame
            // size of 64 given at load.
            const int32_t frames = call % 97 == 0 ? rng.Between(1, 1500) : 64;
            FillSignal(rng, input, frames);
            session.Process(input.data(), frames);
            // Settings change between calls on the worker as well: the direction after calls 999,
            // 1999 and so on, the microphone count after 1500, 4500 and so on. At 2000 calls that
            // is two direction changes and one count change.
            if (call % 1000 == 999) session.SetDirection(rng.Uniform(-90.0, 90.0));
            if (call % 3000 == 1500) session.SetMicCount(rng.Between(1, 6));
        }
    });
    // Everything below touches the session again, so it must stay after the join, which also makes
    // the worker's writes visible here.
    worker.join();
    session.Reset();
    std::vector<double> input;
    FillSignal(session.rng(), input, 64);
    session.Process(input.data(), 64);
    context.Summary("%lld Process calls from a second thread; worst error %.2g of the input peak",
                    static_cast<long long>(calls), session.worstError());
}

namespace {

// The result of one replay. When loading fails, only loaded carries meaning and the other fields
// keep their defaults.
struct Replay {
    // Comparable between two replays only when both loaded and ran the same script without an
    // error.
    uint64_t digest = 0;
    std::string error;
    uint64_t operations = 0;
    bool loaded = false;
};

// Loads an instance and replays `script` on it; `loaded` runs between the two
// (the concurrent run waits there for the other threads).
// `loaded` runs once the instance exists (or failed to), `finished` once its
// script has run, before the instance is unloaded.
template <typename Loaded, typename Finished>
Replay Play(const host::ModuleLibrary& module, const Script& script, Loaded&& loaded, Finished&& finished) {
    Replay replay;
    BareHost host(module);
    replay.loaded = host.Load(script.settings);
    // Called even when loading failed. In the concurrent run each thread has to count itself in
    // here, or the others would wait for it without end.
    loaded();
    if (replay.loaded) {
        ScriptPlayer player(host);
        player.RunAll(script);
        replay.digest = player.digest();
        replay.error = player.error();
        replay.operations = player.operations();
    }
    // Runs while host is still in scope, so the instance outlives the wait inside finished; the
    // host is destroyed only when the function returns.
    finished();
    return replay;
}

}  // namespace

// Replays each script alone to get a reference digest, then replays all of them at once with one
// thread per instance, and requires equal digests. Both passes use the same Script objects, so
// settings, operations and input signals are the same.
void CheckConcurrentInstances(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    const int32_t instances = static_cast<int32_t>(context.Scaled(4, 8));
    const int32_t calls = static_cast<int32_t>(context.Scaled(40, 400));
    const int64_t rounds = context.Scaled(1, 3);
    Rng seeds(context.seed() ^ 0xC0C0);
    for (int64_t round = 0; round < rounds && !context.failed(); ++round) {
        std::vector<Script> scripts;
        for (int32_t i = 0; i < instances; ++i) scripts.push_back(MakeScript(seeds.Fork(), calls));

        context.Step("round %lld: %d instances one after another", static_cast<long long>(round + 1), instances);
        std::vector<Replay> alone;
        for (const Script& script : scripts)
            alone.push_back(Play(
                *module, script, [] {}, [] {}));

        context.Step("round %lld: %d instances on %d threads at once", static_cast<long long>(round + 1), instances,
                     instances);
        // Sized before the threads start, because each thread writes only its own element. Growing
        // the vector while they run would move the elements under them.
        std::vector<Replay> together(static_cast<std::size_t>(instances));
        // Every instance is loaded before any processes, and stays loaded until
        // every one has run its script, so all of them are live and processing
        // within one window whatever the scheduler does (on 2 cores a short
        // script could otherwise end before the next thread starts).
        std::atomic<int32_t> waiting{instances};
        // The second barrier: it reaches 0 once every thread has finished its script, and until
        // then no instance is unloaded.
        std::atomic<int32_t> running{instances};
        std::atomic<int32_t> active{0};
        std::atomic<int32_t> mostActive{0};
        std::vector<std::thread> threads;
        for (int32_t i = 0; i < instances; ++i) {
            // The index is captured by value because the loop goes on changing its own copy. The
            // rest is captured by reference and stays alive until the joins below.
            threads.emplace_back([&, i] {
                together[static_cast<std::size_t>(i)] = Play(
                    *module, scripts[static_cast<std::size_t>(i)],
                    [&] {
                        // Counts this thread in, then waits for the others. With 4 instances the
                        // fourth decrement brings the counter to 0 and releases all of them.
                        waiting.fetch_sub(1);
                        while (waiting.load() > 0) std::this_thread::yield();
                        // fetch_add returns the value from before the addition, so 1 is added to
                        // include this thread.
                        const int32_t now = active.fetch_add(1) + 1;
                        int32_t seen = mostActive.load();
                        // Raises the maximum without a lock. A failed exchange reloads seen: with
                        // now at 3 and seen at 2, if another thread has stored 4 meanwhile, seen
                        // becomes 4 and the loop ends without lowering it.
                        while (now > seen && !mostActive.compare_exchange_weak(seen, now)) {
                        }
                    },
                    [&] {
                        running.fetch_sub(1);
                        while (running.load() > 0) std::this_thread::yield();
                        // Has to come after the wait on running. No thread leaves the active count
                        // before all have entered it, so mostActive ends equal to the number of
                        // instances.
                        active.fetch_sub(1);
                    });
            });
        }
        // The results and counters are read only after all threads have been joined.
        for (std::thread& t : threads) t.join();
        // Keeps the highest value over all rounds, since the figure outlives a single round.
        context.figures().instancesConcurrent =
            std::max<uint64_t>(context.figures().instancesConcurrent, static_cast<uint64_t>(mostActive.load()));
        for (int32_t i = 0; i < instances; ++i) {
            const Replay& a = alone[static_cast<std::size_t>(i)];
            const Replay& b = together[static_cast<std::size_t>(i)];
            context.figures().operations += a.operations + b.operations;
            context.figures().instancesLoaded += 2;
            // The order of the tests matters: a digest says something only when both replays
            // loaded and finished, so load failures and script errors are reported first.
            if (!a.loaded || !b.loaded) {
                context.Fail("instance %d: LoadEffect returned null", i);
            } else if (!a.error.empty() || !b.error.empty()) {
                context.Fail("instance %d: %s", i, (a.error.empty() ? b.error : a.error).c_str());
            } else if (a.digest != b.digest) {
                context.Fail(
                    "instance %d of %d: outputs on its own thread differ from the same script run alone "
                    "(digests %016llx and %016llx): shared mutable state between instances",
                    i, instances, static_cast<unsigned long long>(b.digest), static_cast<unsigned long long>(a.digest));
            }
        }
    }
    context.Summary(
        "%lld rounds of %d instances (%d Process calls each), up to %llu processing at once: "
        "bit-identical to one after another",
        static_cast<long long>(rounds), instances, calls,
        static_cast<unsigned long long>(context.figures().instancesConcurrent));
}

// Runs two scripts separately and then interleaved on one thread, and compares the player's trail
// after every Process call instead of one final digest, which lets a failure name the call where
// the outputs part.
void CheckInstanceIsolation(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    const int32_t calls = static_cast<int32_t>(context.Scaled(40, 300));
    Rng seeds(context.seed() ^ 0x1501);
    const Script first = MakeScript(seeds.Fork(), calls);
    const Script second = MakeScript(seeds.Fork(), calls);

    // Copies the trail and the error out, because the player and its host are gone when the lambda
    // returns.
    auto alone = [&](const Script& script, std::vector<uint64_t>& trail, std::string& error) {
        BareHost host(*module);
        if (!host.Load(script.settings)) {
            error = "LoadEffect returned null";
            return false;
        }
        ScriptPlayer player(host);
        const bool ok = player.RunAll(script);
        trail = player.trail();
        error = player.error();
        return ok;
    };
    std::vector<uint64_t> firstAlone, secondAlone;
    std::string error;
    context.Step("each instance alone");
    // The second script is not run when the first one fails, so error holds the message of the run
    // that failed.
    if (!alone(first, firstAlone, error) || !alone(second, secondAlone, error)) {
        context.Fail("an instance run alone: %s", error.c_str());
        return;
    }
    context.Step("the two instances interleaved, operation by operation");
    BareHost a(*module);
    BareHost b(*module);
    // Both instances are loaded before either runs a step, so they exist side by side for the
    // whole interleaving.
    if (!a.Load(first.settings) || !b.Load(second.settings)) {
        context.Fail("LoadEffect returned null");
        return;
    }
    // Two instances were loaded for the lone runs and two for the interleaved one.
    context.figures().instancesLoaded += 4;
    ScriptPlayer pa(a);
    ScriptPlayer pb(b);
    std::size_t ia = 0, ib = 0;
    // The scripts can differ in length, since the setting changes between their Process calls are
    // random. With 3 and 5 steps the order is a b a b a b b b: the longer one finishes on its own.
    while (ia < first.steps.size() || ib < second.steps.size()) {
        if (ia < first.steps.size() && !pa.Run(first, ia++)) context.Fail("first instance: %s", pa.error().c_str());
        if (ib < second.steps.size() && !pb.Run(second, ib++)) context.Fail("second instance: %s", pb.error().c_str());
        if (context.failed()) return;
    }
    // Doubled because the lone runs performed the same operations, and their players are no longer
    // there to ask.
    context.figures().operations += 2 * (pa.operations() + pb.operations());
    auto compare = [&](const char* which, const std::vector<uint64_t>& lone, const std::vector<uint64_t>& mixed) {
        // Compares the part both trails have. As each entry also covers all earlier calls, the
        // first mismatch is the first call that differs, reported counting from 1; a difference in
        // length is looked at only if this part agrees.
        for (std::size_t i = 0; i < std::min(lone.size(), mixed.size()); ++i) {
            if (lone[i] != mixed[i]) {
                context.Fail("%s instance: Process call %zu differs when the other instance runs beside it", which,
                             i + 1);
                return;
            }
        }
        if (lone.size() != mixed.size()) context.Fail("%s instance: different number of Process calls", which);
    };
    compare("first", firstAlone, pa.trail());
    compare("second", secondAlone, pb.trail());
    context.Summary("two instances with different settings, %d Process calls each, interleaved: identical to alone",
                    calls);
}

}  // namespace kestrivox::validate
