// Spec objects: statuses and the order of their checks, the sizes reserved per
// order, the record's fields, and where every table lies in the block.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fft/real_fft.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft::test {
namespace {

// The expected sizes below assume a 96-byte record, so a build with a larger RealFftSpec adds the
// difference to each of them. A 160-byte record, for example, gives 64 here.
constexpr int64_t kRecordExtra = static_cast<int64_t>(sizeof(RealFftSpec)) - 96;

bool Aligned64(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 63u) == 0; }

// ---- creation statuses --------------------------------------------------------

struct CreateCase {
    int32_t order;
    int32_t flag;
    FftStatus want;
};

// The rows pin which check wins when order and flag are both bad. Orders below 0 or above 30 are
// refused ahead of the flag, so {31, 3} gives FftErrOrder. Orders 28 to 30 are refused only once
// the flag has passed, so {29, 3} gives FftErrFlag while {28, InverseByN} gives FftErrOrder. Keep
// rows of both kinds when changing the table.
const CreateCase kCreateCases[] = {
    {0, InverseByN, FftOk}, {5, ForwardByN, FftOk},        {11, InverseByN, FftOk},      {12, BothBySqrtN, FftOk},
    {13, NoScaling, FftOk}, {28, InverseByN, FftErrOrder}, {30, NoScaling, FftErrOrder}, {31, InverseByN, FftErrOrder},
    {31, 3, FftErrOrder},   {-1, InverseByN, FftErrOrder}, {-1, 0, FftErrOrder},         {INT32_MIN, 3, FftErrOrder},
    {29, 3, FftErrFlag},    {28, 0, FftErrFlag},           {30, 16, FftErrFlag},         {5, 0, FftErrFlag},
    {5, 3, FftErrFlag},     {5, 16, FftErrFlag},           {11, -1, FftErrFlag},         {11, 6, FftErrFlag},
};

// The size query and the allocating call must agree on the status of each pair. out starts at a
// stack object, so comparing its address afterwards tells whether the call wrote *out.
TEST(SpecCreation, StatusesByOrderAndFlag) {
    for (const CreateCase& c : kCreateCases) {
        SCOPED_TRACE("order " + std::to_string(c.order) + " flag " + std::to_string(c.flag));
        EXPECT_EQ(RealFftQuerySizes(c.order, c.flag, nullptr, nullptr, nullptr), c.want);
        RealFftSpec sentinel{};
        RealFftSpec* out = &sentinel;
        const FftStatus st = RealFftInitAlloc(&out, c.order, c.flag, 0);
        EXPECT_EQ(st, c.want);
        if (st == FftOk) {
            // This is fatal because going on would hand the stack sentinel to RealFftFree.
            ASSERT_NE(out, &sentinel);
            EXPECT_EQ(RealFftFree(out), FftOk);
        } else {
            EXPECT_EQ(out, &sentinel) << "*out written on failure";
        }
        // A null out is reported before anything about order and flag.
        EXPECT_EQ(RealFftInitAlloc(nullptr, c.order, c.flag, 0), FftErrNullPtr);
    }
}

TEST(SpecCreation, EveryOrderAndFlagToTwentyTwo) {
    for (int32_t order = 0; order <= 22; ++order) {
        for (int32_t flag : kFlags) {
            SCOPED_TRACE("order " + std::to_string(order) + " " + FlagName(flag));
            SpecHolder holder(order, flag);
            ASSERT_EQ(holder.status(), FftOk);
            const RealFftSpec* spec = holder.get();
            // n is a power of two, so 1.0 / n is exact: order 4 gives 0.0625, and 0.25 under
            // BothBySqrtN. For odd orders the square root is rounded, and the exact comparison
            // below then requires the engine to arrive at the very same double.
            const double n = std::ldexp(1.0, order);
            EXPECT_EQ(spec->tag, 9);
            EXPECT_EQ(spec->order, order);
            EXPECT_EQ(spec->ownsMemory, 1);
            // The record of an allocated spec lies at the start of its own block, so the address
            // to release and the address of the spec are the same.
            EXPECT_EQ(spec->memoryBlock, static_cast<const void*>(spec));
            EXPECT_TRUE(Aligned64(spec));
            switch (flag) {
                case ForwardByN:
                    EXPECT_EQ(spec->scaleForward, 1);
                    EXPECT_EQ(spec->scaleInverse, 0);
                    EXPECT_EQ(spec->scale, 1.0 / n);
                    break;
                case InverseByN:
                    EXPECT_EQ(spec->scaleForward, 0);
                    EXPECT_EQ(spec->scaleInverse, 1);
                    EXPECT_EQ(spec->scale, 1.0 / n);
                    break;
                case BothBySqrtN:
                    EXPECT_EQ(spec->scaleForward, 1);
                    EXPECT_EQ(spec->scaleInverse, 1);
                    EXPECT_EQ(spec->scale, 1.0 / std::sqrt(n));
                    break;
                default:
                    // Without scaling the factor is stored as 0.0, not 1.0, so a reader of the
                    // record has to look at the two scale fields before multiplying by it.
                    EXPECT_EQ(spec->scaleForward, 0);
                    EXPECT_EQ(spec->scaleInverse, 0);
                    EXPECT_EQ(spec->scale, 0.0);
            }
        }
    }
}

TEST(SpecCreation, AlgorithmHintIsStoredOnly) {
    for (int32_t hint : {0, 1, -1, 12345, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE("hint " + std::to_string(hint));
        RealFftSpec* spec = nullptr;
        ASSERT_EQ(RealFftInitAlloc(&spec, 11, InverseByN, hint), FftOk);
        // The hint arrives unchanged even at both ends of the int32_t range, and none of the
        // values makes creation fail.
        EXPECT_EQ(spec->algorithmHint, hint);
        EXPECT_EQ(RealFftFree(spec), FftOk);
    }
}

TEST(SpecCreation, HeapFailureGivesNoMemoryAndReleasesEverything) {
    // Order 11 takes two blocks (spec, then scratch); fail each in turn.
    for (int64_t failAt : {0, 1}) {
        SCOPED_TRACE("failing malloc #" + std::to_string(failAt));
        RealFftSpec sentinel{};
        RealFftSpec* out = &sentinel;
        FftStatus st;
        int64_t mallocs, frees;
        {
            // The guard spans just the call under test, and the counters are copied inside its
            // scope, so allocations made by the assertions further down stay out of the numbers.
            CountHeapCalls count(failAt);
            st = RealFftInitAlloc(&out, 11, InverseByN, 0);
            mallocs = HeapCounter::Mallocs();
            frees = HeapCounter::Frees();
        }
        EXPECT_EQ(st, FftErrNoMemory);
        EXPECT_EQ(out, &sentinel);
        // The refused request is counted as well. With failAt 0 there is one malloc and no free;
        // with failAt 1 the spec block is obtained, the scratch request fails, and the result is
        // two mallocs and one free.
        EXPECT_EQ(mallocs, failAt + 1);
        EXPECT_EQ(frees, failAt) << "blocks obtained before the failure must be released";
    }
}

TEST(SpecCreation, ScratchIsReleasedAndSpecIsOneBlock) {
    for (int32_t order : {5, 6, 10, 11, 13, 18}) {
        SCOPED_TRACE("order " + std::to_string(order));
        RealFftSpec* spec = nullptr;
        {
            CountHeapCalls count;
            ASSERT_EQ(RealFftInitAlloc(&spec, order, InverseByN, 0), FftOk);
            const int64_t blocks = order >= 11 ? 2 : 1;  // spec block, creation scratch
            EXPECT_EQ(HeapCounter::Mallocs(), blocks);
            // The one block still held is the spec itself, which RealFftFree releases below. Order
            // 11 therefore shows two mallocs and one free at this point, order 10 one malloc and
            // no free.
            EXPECT_EQ(HeapCounter::Frees(), blocks - 1);
        }
        CountHeapCalls count;
        EXPECT_EQ(RealFftFree(spec), FftOk);
        EXPECT_EQ(HeapCounter::Frees(), 1);
    }
}

// Order 27 passes every check; its block is over a gigabyte, so the heap may refuse it.
TEST(LongSpecCreation, OrderTwentySevenSucceedsOrReportsNoMemory) {
    RealFftSpec* spec = nullptr;
    // The outermost level twiddles alone take 16 * 2^26 bytes, which is 1 GiB.
    const FftStatus st = RealFftInitAlloc(&spec, 27, InverseByN, 0);
    ASSERT_TRUE(st == FftOk || st == FftErrNoMemory) << "status " << st;
    if (st == FftOk) {
        int32_t size = 0;
        EXPECT_EQ(RealFftGetBufSize(spec, &size), FftOk);
        // This is 64 + 64 * 512, since the largest first factor at this order is 2^9 = 512.
        EXPECT_EQ(size, 32832);
        EXPECT_EQ(RealFftFree(spec), FftOk);
    }
}

// ---- RealFftBuildSpec -------------------------------------------------------

TEST(SpecBuild, ChecksAndCallerPlacedSpec) {
    int64_t specBytes = 0, scratchBytes = 0;
    ASSERT_EQ(RealFftQuerySizes(11, InverseByN, &specBytes, &scratchBytes, nullptr), FftOk);
    // One spare 64-byte line, so that a block one line in (aligned) or one byte
    // in (unaligned) still lies inside the allocation.
    const int64_t allocated = specBytes + 64;
    auto* base = static_cast<unsigned char*>(FftAlignedAlloc(allocated));
    void* scratch = FftAlignedAlloc(scratchBytes);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(scratch, nullptr);
    // The fill makes stray writes visible: a refused build must leave every byte at 0x5A, and the
    // successful one must leave the 64 bytes in front of its block alone.
    std::memset(base, 0x5A, static_cast<size_t>(allocated));

    struct Case {
        const char* what;
        int32_t order;
        int32_t flag;
        void* block;
        int64_t blockBytes;
        void* scratch;
        int64_t scratchBytes;
        FftStatus want;
    };
    // Each row spoils one argument, or order and flag together, and keeps the others acceptable,
    // so the status shows which check caught it. The size rows use base + 64 or base, both
    // aligned, because a misaligned block would be reported as FftErrAlign.
    const Case cases[] = {
        {"order 28", 28, InverseByN, base, specBytes, scratch, scratchBytes, FftErrOrder},
        {"order -3", -3, InverseByN, base, specBytes, scratch, scratchBytes, FftErrOrder},
        {"order 31 bad flag", 31, 3, base, specBytes, scratch, scratchBytes, FftErrOrder},
        {"order 29 bad flag", 29, 3, base, specBytes, scratch, scratchBytes, FftErrFlag},
        {"flag 0", 11, 0, base, specBytes, scratch, scratchBytes, FftErrFlag},
        {"flag 3", 11, 3, base, specBytes, scratch, scratchBytes, FftErrFlag},
        {"flag 16", 11, 16, base, specBytes, scratch, scratchBytes, FftErrFlag},
        {"flag -1 at order 5", 5, -1, base, specBytes, nullptr, 0, FftErrFlag},
        {"null block", 10, InverseByN, nullptr, specBytes, nullptr, 0, FftErrNullPtr},
        {"block one byte in", 11, InverseByN, base + 1, specBytes, scratch, scratchBytes, FftErrAlign},
        {"block 32 bytes in", 11, InverseByN, base + 32, specBytes, scratch, scratchBytes, FftErrAlign},
        {"block one byte short", 11, InverseByN, base + 64, specBytes - 1, scratch, scratchBytes, FftErrSize},
        {"block of 0 bytes", 11, InverseByN, base + 64, 0, scratch, scratchBytes, FftErrSize},
        {"block of -1 bytes", 3, InverseByN, base + 64, -1, nullptr, 0, FftErrSize},
        // From order 11 the sine table is built in the scratch, which must be given.
        {"null scratch", 11, InverseByN, base, specBytes, nullptr, scratchBytes, FftErrNullPtr},
        {"scratch one byte short", 11, InverseByN, base, specBytes, scratch, scratchBytes - 1, FftErrSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RealFftBuildSpec(c.order, c.flag, 0, c.block, c.blockBytes, c.scratch, c.scratchBytes), c.want);
        for (int64_t i = 0; i < allocated; ++i) {
            // A fatal check ends the test at the first changed byte instead of printing a message
            // for thousands of them.
            ASSERT_EQ(base[i], 0x5A) << "a refused build wrote byte " << i << " of the block";
        }
    }

    // A larger block than reserved is fine; the record sits at its start.
    void* block = base + 64;
    // The block starts one line in, so it ends exactly at the end of the allocation and has 64
    // patterned bytes before it.
    ASSERT_EQ(RealFftBuildSpec(11, InverseByN, 7, block, specBytes, scratch, scratchBytes), FftOk);
    auto* spec = static_cast<RealFftSpec*>(block);
    EXPECT_EQ(spec->tag, 9);
    EXPECT_EQ(spec->ownsMemory, 0);
    // With ownsMemory at 0 there is no block for RealFftFree to release, and the caller stays
    // responsible for the memory.
    EXPECT_EQ(spec->memoryBlock, nullptr);
    EXPECT_EQ(spec->algorithmHint, 7);
    for (int64_t i = 0; i < 64; ++i) ASSERT_EQ(base[i], 0x5A) << "the build wrote before its block";
    // A spec that does not own its block is retired without a release.
    {
        CountHeapCalls count;
        EXPECT_EQ(RealFftFree(spec), FftOk);
        EXPECT_EQ(HeapCounter::Frees(), 0);
    }
    // Reading the record after RealFftFree is valid here because the test still owns the block.
    // For a spec from RealFftInitAlloc the same read would touch released memory.
    EXPECT_EQ(spec->tag, 0);

    // Orders below 11 need no scratch at all.
    ASSERT_EQ(RealFftQuerySizes(10, NoScaling, &specBytes, nullptr, nullptr), FftOk);
    // specBytes now holds the need of order 10, about half that of order 11, so the new spec fits
    // into the same block. The build overwrites the retired record, and spec, which still points
    // there, can be freed once more.
    EXPECT_EQ(RealFftBuildSpec(10, NoScaling, 0, block, specBytes, nullptr, 0), FftOk);
    EXPECT_EQ(RealFftFree(spec), FftOk);
    FftAlignedFree(scratch);
    FftAlignedFree(base);
}

// ---- sizes ----------------------------------------------------------------------

struct SizeCase {
    int32_t order;
    // A 0 means that the total is not compared for this order.
    int64_t specBytes;  // as reserved with the fixed 96-byte record
    int64_t scratchBytes;
    // This is the size from the query, without the 64 bytes that RealFftGetBufSize adds when the
    // size is not 0.
    int64_t workBytes;
};

// Worked out by hand from the reservation rule.
const SizeCase kSizeCases[] = {
    {0, 160, 0, 0},
    {5, 160, 0, 0},
    {6, 704, 0, 0},
    {7, 2432, 0, 0},
    {10, 192 + 8192 + 17 * 512 + 128, 0, 0},
    {11, 34112, 4224, 0},
    {12, 59712, 8320, 0},
    {13, 139904, 17600, 1024},
    {18, 2261376, 2 * 262144 + 128 + 320 + 16384, 16384},
    {22, 0, 8407552, 16384},
};

TEST(SpecSizes, ReservedBytesByOrder) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE("order " + std::to_string(c.order));
        // Starting at -1 keeps an output that was never written from passing as an expected 0.
        int64_t spec = -1, scratch = -1, work = -1;
        ASSERT_EQ(RealFftQuerySizes(c.order, InverseByN, &spec, &scratch, &work), FftOk);
        if (c.specBytes != 0) {
            EXPECT_EQ(spec, c.specBytes + kRecordExtra);
        }
        EXPECT_EQ(scratch, c.scratchBytes);
        EXPECT_EQ(work, c.workBytes);
    }
}

// RealFftGetBufSize by order: 0 through 12, 64 + 64 L above (L the largest first factor).
const int32_t kBufSizes[28] = {0,     0,     0,     0,     0,     0,     0,     0,    0,     0,
                               0,     0,     0,     1088,  2112,  4160,  8256,  8256, 16448, 32832,
                               32832, 32832, 16448, 16448, 32832, 32832, 32832, 32832};

// The query, the record and RealFftGetBufSize must tell the same story. At order 13 the first
// factor is 16, so the query and workSize give 64 * 16 = 1024 and the buffer size is 1088; through
// order 12 all three are 0, with no 64 added.
TEST(SpecSizes, WorkBufferSizeEveryOrder) {
    for (int32_t order = 0; order <= 27; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        int64_t work = -1;
        ASSERT_EQ(RealFftQuerySizes(order, NoScaling, nullptr, nullptr, &work), FftOk);
        EXPECT_EQ(work == 0 ? 0 : work + 64, kBufSizes[order]);
        if (order > 22) continue;  // the larger specs are created by the long tests
        SpecHolder holder(order, NoScaling);
        ASSERT_EQ(holder.status(), FftOk);
        int32_t size = -1;
        EXPECT_EQ(RealFftGetBufSize(holder.get(), &size), FftOk);
        EXPECT_EQ(size, kBufSizes[order]);
        EXPECT_EQ(holder.get()->workSize, static_cast<int32_t>(work));
    }
}

TEST(SpecSizes, GetBufSizeAndFreeChecks) {
    SpecHolder holder(13, InverseByN);
    int32_t size = -1;
    EXPECT_EQ(RealFftGetBufSize(holder.get(), nullptr), FftErrNullPtr);
    EXPECT_EQ(RealFftGetBufSize(nullptr, &size), FftErrNullPtr);
    EXPECT_EQ(size, -1);
    // The checks run on a copy of the record, so the holder's own spec keeps its tag and can still
    // be freed. The copy carries the same memoryBlock, so a RealFftFree that accepted it would
    // release the block under the holder.
    RealFftSpec dead = *holder.get();
    dead.tag = 0;
    EXPECT_EQ(RealFftGetBufSize(&dead, &size), FftErrSpec);
    EXPECT_EQ(RealFftGetBufSize(&dead, nullptr), FftErrNullPtr);  // null pointers first
    EXPECT_EQ(size, -1);
    EXPECT_EQ(RealFftFree(nullptr), FftErrNullPtr);
    EXPECT_EQ(RealFftFree(&dead), FftErrSpec);
    // Tag 8 shows that being nonzero is not enough; live specs carry 9.
    dead.tag = 8;
    EXPECT_EQ(RealFftFree(&dead), FftErrSpec);
}

// ---- placement of the tables ----------------------------------------------------

// Every table a spec needs is present, in block order, 64-byte aligned (all
// but the bit-reversal table, which follows the record directly), and ends
// inside the reserved block; the ones it does not need are null.
void CheckPlacement(const RealFftSpec* spec) {
    const int32_t order = spec->order;
    int64_t specBytes = 0;
    ASSERT_EQ(RealFftQuerySizes(order, InverseByN, &specBytes, nullptr, nullptr), FftOk);
    const auto* block = reinterpret_cast<const uint8_t*>(spec);
    // cursor marks the end of the previous item, at first the record. Order 7 with a 96-byte
    // record: bitReversal starts at 96 and takes 68 bytes, so cursor is 164 and the next table
    // must start at 192. It takes 816 bytes and ends at 1008, which puts forwardSplit at 1024.
    const uint8_t* cursor = block + sizeof(RealFftSpec);
    const std::vector<TableExtent> tables = ExpectedTableOrder(spec);
    for (const TableExtent& t : tables) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(t.start, nullptr);
        const auto* start = static_cast<const uint8_t*>(t.start);
        if (std::strcmp(t.name, "bitReversal") == 0) {
            EXPECT_EQ(start, block + sizeof(RealFftSpec));
        } else {
            EXPECT_TRUE(Aligned64(start));
            // the first 64-byte boundary at or after the previous table's end
            const auto want = (reinterpret_cast<uintptr_t>(cursor) + 63u) & ~uintptr_t{63};
            EXPECT_EQ(reinterpret_cast<uintptr_t>(start), want);
        }
        cursor = start + t.bytes;
        EXPECT_LE(cursor, block + specBytes) << "table ends outside the reserved block";
    }
    if (order == 6) {
        // Order 6 has no bit-reversal table, so forwardSplit comes first, at the next 64-byte
        // boundary after the record: 128 for 96 bytes, 192 for a record of 129 to 192 bytes.
        const int64_t first = sizeof(RealFftSpec) == 96 ? 128 : 192;
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(spec->forwardSplit), block + first);
    }
    // Pointers the order does not use stay null.
    int32_t levels = 0;
    // Levels must fill the slots from 0 upwards. If slot 0 were null and slot 1 set, the count
    // would be 1 and the loop below would find slot 1 in use and fail.
    for (int32_t g = 0; g < 3; ++g) levels += spec->levelTwiddles[g] != nullptr;
    for (int32_t g = levels; g < 3; ++g) {
        EXPECT_EQ(spec->levelRadix4[g], nullptr);
        EXPECT_EQ(spec->levelTwiddles[g], nullptr);
    }
    const size_t expectedPointers = tables.size();
    size_t nonNull = 0;
    for (const void* p : {static_cast<const void*>(spec->bitReversal), static_cast<const void*>(spec->radix4Twiddles),
                          static_cast<const void*>(spec->radix2Combine), static_cast<const void*>(spec->forwardSplit),
                          static_cast<const void*>(spec->inverseMerge)})
        nonNull += p != nullptr;
    // A level brings two tables, its radix-4 table and its twiddles. Order 21 has five single
    // tables and one level, so seven pointers must match seven expected extents; an extra non-null
    // pointer breaks the equality.
    nonNull += 2 * static_cast<size_t>(levels);
    EXPECT_EQ(nonNull, expectedPointers);
}

TEST(SpecTables, PlacementEveryOrder) {
    for (int32_t order = 0; order <= 22; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        SpecHolder holder(order, InverseByN);
        ASSERT_EQ(holder.status(), FftOk);
        CheckPlacement(holder.get());
    }
}

TEST(LongSpecTables, PlacementHighOrders) {
    for (int32_t order = 23; order <= 27; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        SpecHolder holder(order, InverseByN);
        // Running out of memory is accepted only where pointers are 32 bits wide; elsewhere the
        // test needs a machine that can supply these blocks.
        if (holder.status() == FftErrNoMemory && Is32Bit()) continue;
        ASSERT_EQ(holder.status(), FftOk);
        CheckPlacement(holder.get());
    }
}

TEST(SpecTables, LevelsByOrder) {
    struct LevelCase {
        int32_t order;
        int32_t levels;
        bool radix2Combine;
    };
    // The rows sit on both sides of each change in structure. Order 21 starts from complex order
    // 20, splits off 9 and stops at 11, the one remainder that needs radix2Combine. Order 22
    // starts from 21, splits off 8 and then 5, and stops at 8 after two levels.
    const LevelCase cases[] = {{11, 0, false}, {12, 0, true}, {13, 1, false},
                               {20, 1, false}, {21, 1, true}, {22, 2, false}};
    for (const LevelCase& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order));
        SpecHolder holder(c.order, InverseByN);
        ASSERT_EQ(holder.status(), FftOk);
        int32_t levels = 0;
        for (const double* p : holder.get()->levelTwiddles) levels += p != nullptr;
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(holder.get()->radix2Combine != nullptr, c.radix2Combine);
    }
}

// ---- aligned memory and zeroing ---------------------------------------------------

TEST(AlignedMemory, AllocateAndRelease) {
    EXPECT_EQ(FftAlignedAlloc(0), nullptr);
    EXPECT_EQ(FftAlignedAlloc(-5), nullptr);
    FftAlignedFree(nullptr);
    for (int64_t size : {1, 7, 64, 65, 1000, 1 << 20}) {
        SCOPED_TRACE("size " + std::to_string(size));
        CountHeapCalls count;
        auto* p = static_cast<uint8_t*>(FftAlignedAlloc(size));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned64(p));
        EXPECT_EQ(HeapCounter::Mallocs(), 1);
        // With 8-byte pointers a size of 1 asks the heap for 73 bytes.
        EXPECT_EQ(HeapCounter::LastMallocSize(), size + 64 + static_cast<int64_t>(sizeof(void*)));
        std::memset(p, 0xA5, static_cast<size_t>(size));  // the whole size is usable
        FftAlignedFree(p);
        EXPECT_EQ(HeapCounter::Frees(), 1);
    }
    // The first malloc under this guard fails, and the null must come through to the caller.
    CountHeapCalls failing(0);
    EXPECT_EQ(FftAlignedAlloc(100), nullptr);
}

// Sizes whose request (size + 64 + a pointer) would pass INT64_MAX, or that no
// index could span, give null without reaching the heap.
TEST(AlignedMemory, SizesNearTheTopAreRefused) {
    const int64_t slot = static_cast<int64_t>(sizeof(void*));
    // Where pointers have 64 bits top equals INT64_MAX and some sizes repeat; with 32 bits it is
    // far lower and tests a separate limit.
    const int64_t top = PTRDIFF_MAX;
    // top - 64 - slot + 1 is the smallest size whose full request exceeds top, by exactly one
    // byte.
    for (int64_t size : {INT64_MAX, INT64_MAX - 1, INT64_MAX - 64, top - 64 - slot + 1, top}) {
        SCOPED_TRACE("size " + std::to_string(size));
        CountHeapCalls count;
        EXPECT_EQ(FftAlignedAlloc(size), nullptr);
        EXPECT_EQ(HeapCounter::Mallocs(), 0);
    }
}

TEST(AlignedMemory, ZeroBytesAndDoubles) {
    std::vector<double> v(8, 3.0);
    EXPECT_EQ(FftZeroBytes(nullptr, 4), FftErrNullPtr);
    // The null pointer is reported ahead of the zero size.
    EXPECT_EQ(FftZeroBytes(nullptr, 0), FftErrNullPtr);
    EXPECT_EQ(FftZeroBytes(v.data(), 0), FftErrSize);
    EXPECT_EQ(FftZeroBytes(v.data(), -1), FftErrSize);
    EXPECT_EQ(FftZeroDoubles(nullptr, 3), FftErrNullPtr);
    EXPECT_EQ(FftZeroDoubles(v.data(), 0), FftErrSize);
    // None of the refused calls may have changed the vector.
    EXPECT_EQ(v, std::vector<double>(8, 3.0));
    // The count is in bytes, so 8 clears exactly one double and v[1] keeps its value.
    EXPECT_EQ(FftZeroBytes(v.data(), 8), FftOk);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 3.0);
    // Here the count is in doubles: starting at index 1, six of them end at index 6, and v[7]
    // shows that nothing beyond was cleared.
    EXPECT_EQ(FftZeroDoubles(v.data() + 1, 6), FftOk);
    EXPECT_EQ(v, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 3.0}));
}

}  // namespace
}  // namespace kestrivox::fft::test
