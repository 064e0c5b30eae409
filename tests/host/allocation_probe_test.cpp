// The allocation and lock probe: counts only while armed and only on the
// arming thread, sees every allocation route, and fails the k-th allocation
// on request.
#include "host/allocation_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/probe_support.h"

namespace {

using kestrivox::host::ProbeInstalled;
using kestrivox::host::ProbeScope;

// Keeps the optimiser from removing an allocation whose result is unused.
void* volatile sink;

// Arms the probe with a ProbeScope, performs a known set of heap or lock operations, and compares
// the scope's counts with what those operations should add. Route pairs a label with a function
// that allocates once and frees once, so one table can serve the exact counts, the disarmed run
// and the run on another thread. The later tests make allocations fail by position and check how
// malloc, calloc and both forms of operator new report it.
struct Route {
    const char* name;
    void (*run)();
};

// An entry that allocated twice, or kept its block, would break the test that expects exactly one
// allocation and one free per route.
const Route kRoutes[] = {
    {"malloc",
     [] {
         void* p = std::malloc(24);
         sink = p;
         std::free(p);
     }},
    {"calloc",
     [] {
         void* p = std::calloc(3, 8);
         sink = p;
         std::free(p);
     }},
    {"realloc",
     [] {
         // With a null pointer realloc behaves as malloc, so this is one allocation with no hidden
         // free of an older block.
         void* p = std::realloc(nullptr, 40);
         sink = p;
         std::free(p);
     }},
    {"aligned_alloc",
     [] {
         // The size is a multiple of the alignment, 128 = 2 * 64, as aligned_alloc traditionally
         // requires.
         void* p = std::aligned_alloc(64, 128);
         sink = p;
         std::free(p);
     }},
    {"posix_memalign",
     [] {
         void* p = nullptr;
         if (posix_memalign(&p, 32, 64) == 0) sink = p;
         std::free(p);
     }},
    {"new",
     [] {
         int* p = new int(3);
         sink = p;
         delete p;
     }},
    {"new[]",
     [] {
         int* p = new int[9];
         sink = p;
         delete[] p;
     }},
    {"new nothrow",
     [] {
         int* p = new (std::nothrow) int(1);
         sink = p;
         delete p;
     }},
    {"aligned new",
     [] {
         // The explicit alignment selects the align_val_t overload, so the block must go back
         // through the matching operator delete[]; char needs no destructor call.
         auto* p = new (std::align_val_t{128}) char[256];
         sink = p;
         ::operator delete[](p, std::align_val_t{128});
     }},
    {"std::vector",
     [] {
         std::vector<double> v(100);
         sink = v.data();
     }},
    {"std::string",
     [] {
         // 200 characters do not fit in the string's internal buffer, which forces a heap
         // allocation.
         std::string s(200, 'x');
         sink = s.data();
     }},
};

TEST(AllocationProbe, IsInstalledUnlessTheSanitizerOwnsTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_FALSE(ProbeInstalled());
#else
    EXPECT_TRUE(ProbeInstalled());
#endif
}

TEST(AllocationProbe, CountsEachRouteOnceWithItsFree) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    for (const Route& r : kRoutes) {
        // A new scope per route starts the counts at zero, so one route's totals cannot carry into
        // the next.
        ProbeScope scope;
        r.run();
        EXPECT_EQ(scope.counts().allocations, 1u) << r.name;
        EXPECT_EQ(scope.counts().frees, 1u) << r.name;
        EXPECT_GT(scope.counts().bytes, 0u) << r.name;
    }
}

TEST(AllocationProbe, CountsNothingWhenDisarmed) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    uint64_t inside = 0;
    {
        ProbeScope scope;
        inside = scope.counts().allocations;
    }
    for (const Route& r : kRoutes) r.run();  // no scope: nothing to count into, nothing breaks
    EXPECT_EQ(inside, 0u);
}

TEST(AllocationProbe, CountsOnlyTheArmingThread) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    ProbeScope scope;
    std::thread other([] {
        for (const Route& r : kRoutes) r.run();
    });
    other.join();  // thread creation itself may allocate on this thread
    // The baseline is read after the first thread has finished, so the cost of creating that
    // thread is left out of the difference.
    uint64_t before = scope.counts().allocations;
    std::thread quiet([] {
        std::vector<int> v(1000);
        sink = v.data();
    });
    quiet.join();
    // Starting the second thread may allocate on this thread, hence an allowance of 2 rather than
    // 0.
    EXPECT_LE(scope.counts().allocations - before, 2u) << "the other thread's allocations leaked into this scope";
}

TEST(AllocationProbe, CountsLocks) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    std::mutex m;
    ProbeScope scope;
    { std::lock_guard<std::mutex> lock(m); }
    m.lock();
    m.unlock();
    // The lock_guard and the explicit lock() count once each; the unlocks add nothing.
    EXPECT_EQ(scope.counts().locks, 2u);
    EXPECT_EQ(scope.counts().allocations, 0u);
}

TEST(AllocationProbe, NestedScopesCountSeparately) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    ProbeScope outer;
    sink = new int(1);
    delete static_cast<int*>(sink);
    {
        ProbeScope inner;
        void* p = std::malloc(10);
        sink = p;
        std::free(p);
        void* q = std::malloc(10);
        sink = q;
        std::free(q);
        EXPECT_EQ(inner.counts().allocations, 2u);
    }
    // If the inner scope's two allocations were also added to the outer one, this would be 3.
    EXPECT_EQ(outer.counts().allocations, 1u);
}

TEST(AllocationProbe, FailsTheKthAllocation) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    ProbeScope scope;
    // Counting starts at this call: the first malloc succeeds, the second returns null, and the
    // third succeeds because the request is spent after one failure.
    scope.FailAllocation(2);
    void* first = std::malloc(8);
    void* second = std::malloc(8);
    void* third = std::malloc(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    std::free(first);
    std::free(third);
    EXPECT_EQ(scope.counts().injectedFailures, 1u);
}

TEST(AllocationProbe, FailedOperatorNewThrowsAndNothrowReturnsNull) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    ProbeScope scope;
    scope.FailAllocation(1);
    EXPECT_THROW(sink = new int(5), std::bad_alloc);
    // The previous request was used up by the throwing new, so it has to be set again.
    scope.FailAllocation(1);
    EXPECT_EQ(new (std::nothrow) int(5), nullptr);
    // With true the failure persists from the first allocation on, so the vector, malloc and
    // calloc below all fail.
    scope.FailAllocation(1, true);
    EXPECT_THROW(std::vector<int>(10), std::bad_alloc);
    EXPECT_EQ(std::malloc(1), nullptr);
    EXPECT_EQ(std::calloc(1, 1), nullptr);
    // Zero ends the persistent failure; without it the next malloc would also return null.
    scope.FailAllocation(0);
    void* p = std::malloc(1);
    EXPECT_NE(p, nullptr);
    std::free(p);
}

}  // namespace
