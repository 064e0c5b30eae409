// Fault injection through the host's allocation probe: the k-th allocation
// of LoadEffect, and of a microphone-count change, fails, for every k the
// operation makes, alone or with every later one. No crash, no leak; a load
// gives null or a working effect; a failed count change leaves an effect
// whose pins and properties agree and that still processes.
#include <cmath>
#include <vector>

#include "host/allocation_probe.h"
#include "tools/validate/checks.h"
#include "tools/validate/probe_support.h"
#include "tools/validate/stream_session.h"

namespace kestrivox::validate {

namespace {

// Feeds `calls` blocks filled from the session's generator, so each block continues the random
// sequence and the same seed gives the same signal again.
void ProcessBlocks(Session& session, int32_t frames, int32_t calls) {
    std::vector<double> input;
    for (int32_t i = 0; i < calls; ++i) {
        FillSignal(session.rng(), input, frames);
        session.Process(input.data(), frames);
    }
}

}  // namespace

// Counts the allocations of one undisturbed load, then repeats the load with the k-th failing,
// first alone and then with the later ones too. A null result must have freed what it took; a load
// that succeeds must process, change its microphone count and unload without a leftover.
void CheckLoadFaults(CheckContext& context) {
    // Without a counting probe no failure can be injected, so the check ends here as a pass with a
    // summary that says so.
    if (!host::ProbeCountsHere()) {
        context.Summary("not run: the allocation probe is inactive here (a sanitizer or valgrind owns malloc)");
        return;
    }
    auto module = context.OpenModule();
    if (module == nullptr) return;
    const HostSettings settings{512, 48000};
    uint64_t made = 0;
    {
        BareHost host(*module);
        // Opened after BareHost is built and read before Unload, so made holds the allocations of
        // the load alone.
        host::ProbeScope scope;
        context.Step("LoadEffect, counting its allocations");
        if (!host.Load(settings)) {
            context.Fail("LoadEffect returned null with a working allocator");
            return;
        }
        made = scope.counts().allocations;
        host.Unload();
    }
    uint64_t injected = 0;
    int nulls = 0;
    int working = 0;
    for (bool after : {false, true}) {
        // k runs one past made: with 12 allocations, k = 13 has nothing left to fail and should be
        // an ordinary load. Both passes together then make 26 loads.
        for (uint64_t k = 1; k <= made + 1; ++k) {
            // The same k gets the same seed in both passes, so a reported k can be repeated with
            // the same signal.
            Session session(context, *module, context.seed() ^ k);
            int64_t outstanding = 0;
            const bool loaded = session.StartInjected(settings, k, after, outstanding, injected);
            if (!loaded) {
                ++nulls;
                // Null is a legal answer to a failed allocation; only blocks still held after it
                // are a defect.
                if (outstanding != 0) {
                    context.Fail(
                        "LoadEffect with allocation %llu of %llu failing%s returned null and leaked %lld "
                        "allocations",
                        static_cast<unsigned long long>(k), static_cast<unsigned long long>(made),
                        after ? " (and every later one)" : "", static_cast<long long>(outstanding));
                }
                continue;
            }
            ++working;
            // A load that survived its failure must be a working effect.
            session.CountEffectAllocations(true);
            session.SetComparisonBudget(24, 2);
            session.Reset();
            ProcessBlocks(session, 512, 6);
            session.SetMicCount(3);
            ProcessBlocks(session, 512, 4);
            session.UnloadCounted();
            // Checked after UnloadCounted, since blocks held by a live instance are not a leak.
            if (session.effectOutstanding() != 0) {
                context.Fail("LoadEffect survived allocation %llu failing%s, but its instance leaked %lld allocations",
                             static_cast<unsigned long long>(k), after ? " (and every later one)" : "",
                             static_cast<long long>(session.effectOutstanding()));
            }
            if (context.failed()) {
                context.Fail("after LoadEffect survived allocation %llu failing%s", static_cast<unsigned long long>(k),
                             after ? " (and every later one)" : "");
                return;
            }
        }
    }
    context.figures().faultsInjected += injected;
    context.Summary(
        "LoadEffect makes %llu allocations; %llu failures injected: %d loads gave null without a leak, %d "
        "gave a working effect",
        static_cast<unsigned long long>(made), static_cast<unsigned long long>(injected), nulls, working);
}

// Same scheme for SetProperty(0): the first session of each row counts the allocations of the
// change, then a fresh session per k makes it with the k-th failing. Which count is left is the
// effect's choice; it must lie in range, match the pins, process, take a later change and leave
// nothing allocated after unloading.
void CheckMicCountFaults(CheckContext& context) {
    if (!host::ProbeCountsHere()) {
        context.Summary("not run: the allocation probe is inactive here (a sanitizer or valgrind owns malloc)");
        return;
    }
    auto module = context.OpenModule();
    if (module == nullptr) return;
    struct Change {
        int32_t to;
        uint8_t layout;
    };
    const Change all[] = {{7, 0}, {1, 1}, {64, 0}, {500, 1}};
    // Level 1 takes the first two rows and level 5 all four, so the second argument must not
    // exceed the number of rows.
    const int changes = static_cast<int>(context.Scaled(2, 4));
    const HostSettings settings{512, 48000};
    uint64_t injected = 0;
    uint64_t failedChanges = 0;
    uint64_t total = 0;
    for (int c = 0; c < changes && !context.failed(); ++c) {
        const Change& change = all[c];
        // How many allocations the change makes.
        uint64_t made = 0;
        {
            Session session(context, *module, context.seed());
            if (!session.Start(settings)) return;
            session.SetLayout(change.layout);
            host::ProbeScope scope;
            int32_t to = change.to;
            // Called on the effect directly, so the scope counts this one call and no work of the
            // session.
            session.host().effect()->SetProperty(0, &to, 0);
            made = scope.counts().allocations;
        }
        for (bool after : {false, true}) {
            for (uint64_t k = 1; k <= made + 1 && !context.failed(); ++k) {
                // c stays below 31, so no two pairs of k and c share a seed: k = 1 gives 31 to 34,
                // k = 2 starts at 62.
                Session session(context, *module, context.seed() ^ (k * 31 + c));
                int64_t loadOutstanding = 0;  // also inside the session's own count
                uint64_t loadInjected = 0;
                // This load asks for no failure (k = 0); its injected count goes to a separate
                // variable so that it stays out of the total.
                if (!session.StartInjected(settings, 0, false, loadOutstanding, loadInjected)) {
                    context.Fail("LoadEffect returned null with a working allocator");
                    return;
                }
                session.CountEffectAllocations(true);
                session.SetComparisonBudget(16, 2);
                session.SetLayout(change.layout);
                session.SetDirection(33.0);
                session.Reset();
                ProcessBlocks(session, 512, 3);

                context.Step("SetProperty(0, %d) from 4 microphones (%s) with allocation %llu of %llu failing%s",
                             change.to, change.layout == 1 ? "Serial" : "Parallel", static_cast<unsigned long long>(k),
                             static_cast<unsigned long long>(made), after ? " and every later one" : "");
                int64_t changeOutstanding = 0;
                {
                    host::ProbeScope scope;
                    scope.FailAllocation(k, after);
                    int32_t to = change.to;
                    session.host().effect()->SetProperty(0, &to, 0);
                    changeOutstanding = Outstanding(scope.counts());
                    injected += scope.counts().injectedFailures;
                }
                ++total;
                ++context.figures().operations;
                // Starts at -1 so that a GetProperty that writes nothing falls outside 0 to 500
                // and is reported.
                int32_t count = -1;
                session.host().effect()->GetProperty(0, &count);
                if (count != change.to) ++failedChanges;
                if (count < 0 || count > 500) {
                    context.Fail("after the failed change GetProperty(0) gives %d", count);
                    return;
                }
                // Pins and properties must agree, and the effect must process.
                session.AdoptMicCount(count);
                ProcessBlocks(session, 512, 4);
                // And a later change must work again.
                session.SetMicCount(2);
                ProcessBlocks(session, 512, 4);
                session.UnloadCounted();
                // The session's count does not include the direct SetProperty call, so its balance
                // is added. If that call took 8 blocks more than it freed and the unload released
                // them, with all else balanced, the parts are -8 and 8 and the sum is 0.
                const int64_t leaked = session.effectOutstanding() + changeOutstanding;
                if (leaked != 0) {
                    context.Fail("count change to %d with allocation %llu failing%s: %lld allocations never freed",
                                 change.to, static_cast<unsigned long long>(k), after ? " (and every later one)" : "",
                                 static_cast<long long>(leaked));
                }
                if (context.failed()) return;
            }
        }
    }
    context.figures().faultsInjected += injected;
    context.Summary(
        "%llu count changes under %llu injected failures (%llu left another count): pins, properties "
        "and processing consistent after each",
        static_cast<unsigned long long>(total), static_cast<unsigned long long>(injected),
        static_cast<unsigned long long>(failedChanges));
}

}  // namespace kestrivox::validate
