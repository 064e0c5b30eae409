// No exception crosses the C API, also when allocations fail: the allocation probe makes the k-th
// allocation inside a call fail (malloc returns null, operator new throws), for every k the call makes,
// and the call must come back with a handle or a status and a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capi/kestrivox_host_c.h"
#include "host/allocation_probe.h"
#include "tests/common/loaded_module.h"

namespace {

using kestrivox::host::ProbeScope;
using kestrivox::testing::ModulePath;

using kestrivox::host::ProbeCountsHere;

#define REQUIRE_PROBE_AND_MODULE()                                                            \
    do {                                                                                      \
        if (!ProbeCountsHere()) GTEST_SKIP() << "the allocation probe does not see the heap"; \
        if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";          \
    } while (0)

// Runs `call` with the k-th allocation failing, k = 1, 2, ... until a run meets no injected failure.
// `call` returns true when it succeeded. Returns the number of runs that failed as they should.
template <class Call>
int FailEachAllocation(Call call, const char* what) {
    int refused = 0;
    for (uint64_t k = 1; k < 100000; ++k) {
        bool succeeded = false;
        uint64_t injected = 0;
        {
            ProbeScope scope;
            scope.FailAllocation(k);
            succeeded = call();
            injected = scope.counts().injectedFailures;
        }
        if (injected == 0) {
            EXPECT_TRUE(succeeded) << what << " failed with no allocation failing: " << kestrivox_last_error();
            return refused;
        }
        if (!succeeded) {
            ++refused;
            EXPECT_NE(std::string(kestrivox_last_error()), "") << what << ", allocation " << k << ": no message";
        }
    }
    ADD_FAILURE() << what << " never ran without an allocation failing";
    return refused;
}

TEST(CapiAllocationFailure, OpenComesBackWithAHandleOrAMessage) {
    REQUIRE_PROBE_AND_MODULE();
    const std::string path = ModulePath();
    int refused = FailEachAllocation(
        [&] {
            KestrivoxHost* host = kestrivox_open(path.c_str(), 48000, 1024);
            kestrivox_close(host);
            return host != nullptr;
        },
        "open");
    EXPECT_GT(refused, 0) << "no injected failure made open fail";
}

TEST(CapiAllocationFailure, ProcessAndSettingsComeBackWithAStatus) {
    REQUIRE_PROBE_AND_MODULE();
    KestrivoxHost* host = kestrivox_open(ModulePath().c_str(), 48000, 1024);
    ASSERT_NE(host, nullptr) << kestrivox_last_error();
    std::vector<double> input(3000, 0.25), output(64 * 3000);
    int32_t frames = 1000;
    FailEachAllocation(
        [&] {
            // A new microphone count re-makes the effect's buffers, a new length the host's pin buffers.
            int32_t mics = frames % 2 == 0 ? 6 : 5;
            bool ok = kestrivox_set_property_int(host, KestrivoxPropMicCount, mics) == KestrivoxOk;
            int32_t actual = 0;
            ok = ok && kestrivox_get_property_int(host, KestrivoxPropMicCount, &actual) == KestrivoxOk;
            ok = ok && kestrivox_process(host, input.data(), ++frames, output.data(), 3000, actual) == KestrivoxOk;
            return ok;
        },
        "set mics and process");
    // Still a working host afterwards.
    ASSERT_EQ(kestrivox_set_property_int(host, KestrivoxPropMicCount, 2), KestrivoxOk);
    EXPECT_EQ(kestrivox_process(host, input.data(), 2048, output.data(), 3000, 2), KestrivoxOk)
        << kestrivox_last_error();
    kestrivox_close(host);
}

TEST(CapiAllocationFailure, FftCreateComesBackWithAHandleOrAMessage) {
    if (!ProbeCountsHere()) GTEST_SKIP() << "the allocation probe does not see the heap";
    for (int32_t order : {3, 11, 14, 19}) {
        int refused = FailEachAllocation(
            [&] {
                KestrivoxFft* fft = kestrivox_fft_create(order, 2);
                kestrivox_fft_free(fft);
                return fft != nullptr;
            },
            "fft create");
        EXPECT_GT(refused, 0) << "order " << order;
    }
}

}  // namespace
