// The module's description, and the life of instances and of the library.
#include <cstring>
#include <vector>

#include "host/allocation_probe.h"
#include "tools/validate/bare_host.h"
#include "tools/validate/checks.h"
#include "tools/validate/probe_support.h"
#include "tools/validate/stream_session.h"

namespace kestrivox::validate {

namespace {

// A name occupies 12 bytes with its terminating zero, so at most 11 characters fit.
constexpr int32_t NameBytes = 12;
// Buffers are filled with this so that a write past the name shows as a changed byte; a written
// byte that happens to equal it goes unnoticed.
constexpr unsigned char FillByte = 0xA5;

// The first NameBytes bytes of `name` hold a terminated, non-empty name.
bool IsTerminatedName(const char* name) { return name[0] != '\0' && memchr(name, 0, NameBytes) != nullptr; }

}  // namespace

// Calls QZVORNDefProps with and without a description record, then holds the answers against a
// live instance. A mismatch is recorded and the check goes on, so one run can show several; only a
// module that does not open or an instance that does not load ends it early.
void CheckDescription(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;

    context.Step("QZVORNDefProps with a description record");
    // Twelve bytes for the name and 16 guard bytes behind them.
    char name[NameBytes + 16];
    std::memset(name, FillByte, sizeof name);
    int32_t typeCode = -12345;
    int32_t words[8];
    for (int32_t& w : words) w = host::DescriptionSentinel;
    module->defProps()(name, &typeCode, words);
    ++context.figures().operations;
    if (!IsTerminatedName(name)) context.Fail("the display name is empty or not terminated within 12 bytes");
    for (int32_t i = NameBytes; i < NameBytes + 16; ++i) {
        // The cast matters where char is signed: 0xA5 would be read as -91 and never equal 165.
        if (static_cast<unsigned char>(name[i]) != FillByte) {
            context.Fail("QZVORNDefProps wrote byte %d of the name buffer, beyond its 12 bytes", i);
            break;
        }
    }
    if (typeCode == -12345) context.Fail("QZVORNDefProps did not write the type code");
    // Words 2 and 5 to 7 must keep the sentinel; words 0 and 1 are compared with an instance
    // further down.
    if (words[2] != host::DescriptionSentinel) context.Fail("QZVORNDefProps changed word 2 of the description");
    for (int32_t i = 5; i < 8; ++i) {
        if (words[i] != host::DescriptionSentinel) context.Fail("QZVORNDefProps wrote word %d of the description", i);
    }

    context.Step("QZVORNDefProps with a null description record");
    char again[NameBytes];
    std::memset(again, FillByte, sizeof again);
    int32_t typeAgain = -12345;
    module->defProps()(again, &typeAgain, nullptr);
    ++context.figures().operations;
    ++context.figures().hostileInputs;
    // All 12 bytes are compared, also those after the terminator. Both buffers began with the same
    // fill, so bytes left alone by both calls are equal.
    if (std::memcmp(again, name, NameBytes) != 0 || typeAgain != typeCode) {
        context.Fail("QZVORNDefProps without a record writes a different name or type code");
    }

    BareHost host(*module);
    context.Step("LoadEffect");
    if (!host.Load(HostSettings{})) {
        context.Fail("LoadEffect returned null");
        return;
    }
    ++context.figures().instancesLoaded;
    if (words[0] != 1) context.Fail("description word 0 is %d, but an instance has 1 input pin", words[0]);
    if (words[1] != host.outputPinCount()) {
        context.Fail("description word 1 is %d, but a new instance has %d output pins", words[1],
                     host.outputPinCount());
    }
    context.Step("GetEffectName");
    char instanceName[NameBytes + 16];
    std::memset(instanceName, FillByte, sizeof instanceName);
    host.effect()->GetEffectName(instanceName);
    ++context.figures().operations;
    if (std::memcmp(instanceName, name, NameBytes) != 0) {
        context.Fail("GetEffectName and QZVORNDefProps give different 12-byte names");
    }
    for (int32_t i = NameBytes; i < NameBytes + 16; ++i) {
        if (static_cast<unsigned char>(instanceName[i]) != FillByte) {
            context.Fail("GetEffectName wrote byte %d, beyond the 12-byte name", i);
            break;
        }
    }
    host.Unload();

    context.Step("UnLoadEffect(null)");
    ++context.figures().operations;
    ++context.figures().hostileInputs;
    const int32_t result = module->unloadEffect()(nullptr);
    if (result != 1) context.Fail("UnLoadEffect(null) returned %d, not 1", result);
    // The precision stops the print after 12 bytes even if no terminator was found above.
    context.Summary("name \"%.12s\", type code %d, %d output pins by default", name, typeCode, words[1]);
}

// Each cycle loads, processes twice, now and then changes the count, and unloads, with the balance
// of allocations and frees summed over the effect's calls. What loading leaves outstanding,
// unloading must bring back to 0.
void CheckLoadUnload(CheckContext& context) {
    auto module = context.OpenModule();
    if (module == nullptr) return;
    // Only the leak test depends on the probe; loading and processing are exercised either way.
    const bool counting = host::ProbeCountsHere();
    const int64_t cycles = context.Scaled(100, 300);
    std::vector<double> input(1024, 0.25);
    int64_t leaked = 0;
    uint64_t bytes = 0;
    BareHost host(*module);
    for (int64_t cycle = 0; cycle < cycles && !context.failed(); ++cycle) {
        context.Step("load and unload cycle %lld of %lld", static_cast<long long>(cycle + 1),
                     static_cast<long long>(cycles));
        int64_t outstanding = 0;
        bool loaded = false;
        {
            host::ProbeScope scope;
            // The rate alternates so that consecutive instances are not set up alike.
            loaded = host.Load(HostSettings{1024, cycle % 2 == 0 ? 48000 : 44100});
            outstanding += Outstanding(scope.counts());
            bytes += scope.counts().bytes;
        }
        ++context.figures().operations;
        if (!loaded) {
            context.Fail("LoadEffect returned null in cycle %lld", static_cast<long long>(cycle + 1));
            break;
        }
        ++context.figures().instancesLoaded;
        host.effect()->Reset();
        host.PreparePins(1024);
        for (int round = 0; round < 2; ++round) {
            // Filling the input stays outside the scope, as does PreparePins, so memory taken by
            // the host is not held against the effect.
            host.LoadInput(input.data(), 1024);
            host::ProbeScope scope;
            host.ProcessPrepared();
            outstanding += Outstanding(scope.counts());
        }
        // Reset and two Process calls.
        context.figures().operations += 3;
        context.figures().processCalls += 2;
        if (cycle % 10 == 9) {  // buffers re-made by a count change must go too
            // Gives 3 to 9 microphones: cycle 9 sets 5, cycle 19 sets 8.
            const int32_t count = 3 + static_cast<int32_t>(cycle % 7);
            host::ProbeScope scope;
            host.effect()->SetProperty(0, &count, 0);
            outstanding += Outstanding(scope.counts());
            ++context.figures().operations;
        }
        {
            host::ProbeScope scope;
            host.Unload();
            outstanding += Outstanding(scope.counts());
        }
        ++context.figures().operations;
        // Tested per cycle, so the message names the first cycle that leaks; the loop condition
        // then stops.
        if (counting && outstanding != 0) {
            context.Fail("cycle %lld: %lld allocations were not freed by UnLoadEffect",
                         static_cast<long long>(cycle + 1), static_cast<long long>(outstanding));
        }
        leaked += outstanding;
    }
    if (counting) {
        // The bytes are those requested during LoadEffect, without the ones of later count
        // changes.
        context.Summary("%lld cycles, %llu bytes allocated per instance, %lld blocks leaked",
                        static_cast<long long>(cycles), static_cast<unsigned long long>(bytes / cycles),
                        static_cast<long long>(leaked));
    } else {
        context.Summary(
            "%lld cycles; leaks not counted here (the allocation probe is inactive: a sanitizer or valgrind owns "
            "malloc)",
            static_cast<long long>(cycles));
    }
}

// Opens and closes the module once per round with two live instances in it, so state that survives
// a close or is shared between instances has a chance to show.
void CheckLibraryReload(CheckContext& context) {
    const int64_t rounds = context.Scaled(5, 20);
    std::vector<double> input(512, 0.5);
    for (int64_t round = 0; round < rounds && !context.failed(); ++round) {
        // Declared before the two hosts, so it is destroyed after them at the end of the round;
        // they are built on the module and must go first.
        auto module = context.OpenModule();
        if (module == nullptr) return;
        context.Step("library round %lld: two instances", static_cast<long long>(round + 1));
        BareHost first(*module);
        BareHost second(*module);
        if (!first.Load(HostSettings{512, 48000}) || !second.Load(HostSettings{512, 96000})) {
            context.Fail("LoadEffect returned null after reopening the library");
            return;
        }
        context.figures().instancesLoaded += 2;
        first.effect()->Reset();
        second.effect()->Reset();
        for (int i = 0; i < 3; ++i) {
            first.Process(input.data(), 512);
            second.Process(input.data(), 512);
        }
        // Two loads, two resets and six Process calls.
        context.figures().operations += 10;
        context.figures().processCalls += 6;
        // Examined once both instances have finished their blocks, while they are still loaded.
        for (const BareHost* host : {&first, &second}) {
            const std::string violation = host->BufferViolations();
            if (!violation.empty()) context.Fail("%s", violation.c_str());
        }
        first.Unload();
        second.Unload();
    }
    context.Summary("%lld rounds of dlopen, two instances, dlclose", static_cast<long long>(rounds));
}

}  // namespace kestrivox::validate
