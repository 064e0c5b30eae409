// Creation, sizing and release of RealFftSpec objects. The record and all its
// tables live in one aligned block; the quarter-wave sine table of orders 11 and
// above and the level-building rows live in a scratch released after creation.
#include <cmath>
#include <cstddef>

#include "fft/real_fft.h"
#include "fft/tables.h"

namespace kf = kestrivox::fft;

// The record's layout: on i386 exactly the fixed 96 bytes with 4-byte pointers;
// on 64-bit targets the same field order with 8-byte pointers.
static_assert(offsetof(RealFftSpec, tag) == 0);
// These offsets hold on both targets because every pointer in the record comes after ownsMemory;
// moving one ahead of it would shift them on 64-bit only.
static_assert(offsetof(RealFftSpec, order) == 4);
static_assert(offsetof(RealFftSpec, scaleForward) == 8);
static_assert(offsetof(RealFftSpec, scaleInverse) == 12);
static_assert(offsetof(RealFftSpec, scale) == 16);
static_assert(offsetof(RealFftSpec, algorithmHint) == 24);
static_assert(offsetof(RealFftSpec, workSize) == 28);
static_assert(offsetof(RealFftSpec, ownsMemory) == 32);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(RealFftSpec) == 96);
static_assert(offsetof(RealFftSpec, memoryBlock) == 36);
static_assert(offsetof(RealFftSpec, bitReversal) == 40);
static_assert(offsetof(RealFftSpec, levelTwiddles) == 72);
static_assert(kf::kRecordExtraBytes == 0);
#else
static_assert(sizeof(RealFftSpec) == 136);
// Eight-byte alignment moves memoryBlock from 36 to 40. levelTwiddles lies nine pointer widths
// further on both targets: 36 + 9 * 4 = 72 and 40 + 9 * 8 = 112.
static_assert(offsetof(RealFftSpec, memoryBlock) == 40);
static_assert(offsetof(RealFftSpec, levelTwiddles) == 112);
#endif

namespace {

bool FlagValid(int32_t flag) {
    return flag == ForwardByN || flag == InverseByN || flag == BothBySqrtN || flag == NoScaling;
}

}  // namespace

extern "C" {

// Each output pointer may be null, and nothing is written unless all checks pass. Both creation
// functions validate order and flag through this call.
FftStatus RealFftQuerySizes(int32_t order, FftScaling flag, int64_t* specBytes, int64_t* scratchBytes,
                            int64_t* workBytes) {
    // The unsigned cast also catches negative orders, since -1 becomes 4294967295. An order up to
    // 30 but above RealFftMaxOrder is refused only after the flag check, so a bad flag wins there.
    if (static_cast<uint32_t>(order) > 30u) return FftErrOrder;
    if (!FlagValid(flag)) return FftErrFlag;
    if (order > RealFftMaxOrder) return FftErrOrder;
    if (specBytes != nullptr) *specBytes = kf::SpecBlockBytes(order);
    if (scratchBytes != nullptr) *scratchBytes = kf::CreationScratchBytes(order);
    if (workBytes != nullptr) *workBytes = kf::WorkAreaBytes(order);
    return FftOk;
}

// Builds the record in memory the caller provides and keeps ownership of. All arguments are
// checked before the first write, so a refused call leaves the block untouched.
FftStatus RealFftBuildSpec(int32_t order, FftScaling flag, int32_t algorithmHint, void* block, int64_t blockBytes,
                           void* scratch, int64_t scratchBytes) {
    int64_t needBlock = 0;
    int64_t needScratch = 0;
    const FftStatus sized = RealFftQuerySizes(order, flag, &needBlock, &needScratch, nullptr);
    if (sized != FftOk) return sized;
    if (block == nullptr) return FftErrNullPtr;
    // The tables are laid out from the block's first byte; an unaligned or short
    // block would be written past its end.
    if ((reinterpret_cast<uintptr_t>(block) & 63u) != 0) return FftErrAlign;
    if (blockBytes < needBlock) return FftErrSize;
    // Smaller orders use the built-in sine table, so scratch may be null for them. Its alignment
    // is not checked because the start is rounded up before use.
    if (order >= 11) {
        if (scratch == nullptr) return FftErrNullPtr;
        if (scratchBytes < needScratch) return FftErrSize;
    }

    auto* spec = static_cast<RealFftSpec*>(block);
    // Table pointers, scaling flags and memoryBlock that are not set below stay zero, whatever the
    // block held before.
    FftZeroBytes(spec, static_cast<int32_t>(sizeof(RealFftSpec)));
    spec->algorithmHint = algorithmHint;
    spec->order = order;
    spec->ownsMemory = 0;

    const double n = std::ldexp(1.0, order);
    switch (flag) {
        case NoScaling: spec->tag = RealFftLiveTag; break;
        // Both directions share the one factor: order 10 gives n = 1024 and scale = 1/32, so a
        // round trip applies 1/1024 in total.
        case BothBySqrtN:
            spec->tag = RealFftLiveTag;
            spec->scaleForward = 1;
            spec->scaleInverse = 1;
            spec->scale = 1.0 / std::sqrt(n);
            break;
        case ForwardByN:
            spec->tag = RealFftLiveTag;
            spec->scaleForward = 1;
            spec->scale = 1.0 / n;
            break;
        case InverseByN:
            spec->tag = RealFftLiveTag;
            spec->scaleInverse = 1;
            spec->scale = 1.0 / n;
            break;
        default:  // refused above
            break;
    }
    spec->workSize = 0;
    // Orders 0 to 5 get no tables; their pointers stay null, but the tag is already live.
    if (order <= 5) return FftOk;

    // The sine source: built-in for orders 6 to 10, S_order in the scratch above.
    const double* sine = kf::kBuiltinQuarterSine;
    int32_t base = kf::kBuiltinSineBase;
    std::uint8_t* levelScratch = nullptr;
    // sine and base must change together, as every builder receives them as a pair. The scratch
    // left after the sine table matters only from order 12, where BuildLargeTables takes it.
    if (order >= 11) {
        auto* built = reinterpret_cast<double*>(kf::AlignUp64(scratch));
        levelScratch = kf::BuildQuarterSine(order, built);
        sine = built;
        base = order;
    }

    auto* record = reinterpret_cast<std::uint8_t*>(spec);
    // next is the first free byte of the block. Each builder returns the position after its table,
    // so the calls must keep this order.
    std::uint8_t* next = record + kf::kRecordBytes;
    if (order == 6) {
        next = kf::AlignUp64(next);
    } else if (order <= 11) {
        auto* reversal = reinterpret_cast<int32_t*>(next);
        spec->bitReversal = reversal;
        // The complex transform has half the real length, hence order - 1: order 10 means 1024
        // reals and 512 complex points.
        next = kf::BuildBitReversal(order - 1, reversal);
        auto* radix4 = reinterpret_cast<double*>(next);
        spec->radix4Twiddles = radix4;
        next = kf::BuildRadix4Twiddles(order - 1, sine, base, radix4);
    } else {
        spec->bitReversal = reinterpret_cast<int32_t*>(next);
        next = kf::BuildLargeTables(spec, order - 1, sine, base, next, levelScratch);
    }
    auto* split = reinterpret_cast<double*>(next);
    spec->forwardSplit = split;
    // The end of the split table is the start of the merge table, so this call must come first.
    auto* merge = reinterpret_cast<double*>(kf::BuildForwardSplit(order, sine, base, split));
    spec->inverseMerge = merge;
    kf::BuildInverseMerge(order, sine, base, merge);
    return FftOk;
}

// On success the caller owns the spec and releases it with RealFftFree; on failure *out is left
// unchanged.
FftStatus RealFftInitAlloc(RealFftSpec** out, int32_t order, FftScaling flag, int32_t algorithmHint) {
    if (out == nullptr) return FftErrNullPtr;
    int64_t specBytes = 0;
    int64_t scratchBytes = 0;
    const FftStatus sized = RealFftQuerySizes(order, flag, &specBytes, &scratchBytes, nullptr);
    if (sized != FftOk) return sized;

    void* block = FftAlignedAlloc(specBytes);
    if (block == nullptr) return FftErrNoMemory;
    void* scratch = nullptr;
    if (scratchBytes > 0) {
        scratch = FftAlignedAlloc(scratchBytes);
        if (scratch == nullptr) {
            FftAlignedFree(block);
            return FftErrNoMemory;
        }
    }
    const FftStatus built = RealFftBuildSpec(order, flag, algorithmHint, block, specBytes, scratch, scratchBytes);
    // The scratch goes before the result is checked, so both outcomes release it.
    FftAlignedFree(scratch);
    if (built != FftOk) {
        FftAlignedFree(block);
        return built;
    }
    auto* spec = static_cast<RealFftSpec*>(block);
    // This must follow the build, which zeroes the record and marks it as not owned.
    spec->ownsMemory = 1;
    spec->memoryBlock = block;
    *out = spec;
    return FftOk;
}

FftStatus RealFftGetBufSize(const RealFftSpec* spec, int32_t* size) {
    if (size == nullptr || spec == nullptr) return FftErrNullPtr;
    if (spec->tag != RealFftLiveTag) return FftErrSpec;
    *size = spec->workSize > 0 ? spec->workSize + 64 : 0;
    return FftOk;
}

// Releases the block only for specs from RealFftInitAlloc; a caller-provided block is just marked
// dead.
FftStatus RealFftFree(RealFftSpec* spec) {
    if (spec == nullptr) return FftErrNullPtr;
    if (spec->tag != RealFftLiveTag) return FftErrSpec;
    // The record lies inside memoryBlock, so the tag has to be cleared before the release. In a
    // caller-owned block, the cleared tag makes a second call return FftErrSpec.
    spec->tag = 0;
    if (spec->ownsMemory == 1) FftAlignedFree(spec->memoryBlock);
    return FftOk;
}

}  // extern "C"
