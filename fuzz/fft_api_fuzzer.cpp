// Fuzz target: the FFT engine's whole public API driven by bytes: specs of
// every order and flag (and impossible ones), arbitrary hints, null pointers,
// retired specs (freed records whose block the caller still owns), work
// buffers at any alignment, in-place and out-of-place transforms of arbitrary
// doubles, packed products of any length, the inverse of a packed product
// (whole or upper half), the size query, the kernel-path query and the memory
// helpers. Besides the sanitizers' findings it aborts when a status is not
// the documented one, when a failed call wrote its output, or when finite
// input does not come back from a forward and inverse round trip, or when the
// inverse of a product differs from the product followed by the inverse.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fft/real_fft.h"
#include "fuzz/fuzz_input.h"

namespace {

using kestrivox::fuzz::FuzzInput;

// Ends the run through abort, so the fuzzing engine records the current input as a crash. The two
// numbers are only context for the printed line: Multiply passes its length as the order, Memory
// passes the kernel path as the status, and -1 or 0 stands in where there is no real value.
[[noreturn]] void Fault(const char* what, int32_t order, int32_t status) {
    std::fprintf(stderr, "fft_api_fuzzer: %s (order %d, status %d)\n", what, order, status);
    std::abort();
}

constexpr int32_t MaxLiveOrder = 16;  // larger specs are slow to build for a fuzzer
constexpr int SpecSlots = 4;

// A slot is in one of four states: empty (spec null), engine-owned (spec set, placed false),
// placed and live, or placed and retired. Retired implies placed, and for a placed slot spec and
// block are the same address. Drop and Free choose the right release from these fields, so they
// must change together.
struct Slot {
    RealFftSpec* spec = nullptr;
    int32_t order = 0;
    FftScaling flag = InverseByN;
    bool placed = false;  // built by RealFftBuildSpec into `block`, which the caller owns
    void* block = nullptr;
    bool retired = false;  // placed and freed: the tag is 0, the memory is still ours
};

// Runs one input as a sequence of operations on a few shared slots. The operations draw their
// choices from the same stream, so adding, removing or reordering a draw changes what every saved
// input does from that point on.
class Driver {
public:
    explicit Driver(FuzzInput& in) : in_(in) {}
    // Releases whatever the input left in the slots, so a spec still live at the end does not show
    // up as a leak.
    ~Driver() {
        for (Slot& s : slots_) Drop(s);
    }

    void Step() {
        // One byte picks the operation. Transforms hold three of the ten cases and so run most
        // often; remainder 9 falls to the memory helpers.
        switch (in_.Byte() % 10) {
            case 0: Create(); break;
            case 1: Place(); break;
            case 2: Free(); break;
            case 3:
            case 4:
            case 5: Transform(); break;
            case 6:
                if (in_.Byte() % 2 == 0)
                    Multiply();
                else
                    ProductInverse();
                break;
            case 7: Query(); break;
            case 8: BufSize(); break;
            default: Memory(); break;
        }
    }

private:
    // Bytes below 220 give a buildable order from 0 to 16, for example 219 % 17 = 15. The
    // remaining 36 byte values pick from the impossible orders: negatives, the extremes, and 28 to
    // 31 around the limits that ExpectedCreateStatus tests.
    int32_t Order() {
        const uint8_t b = in_.Byte();
        if (b < 220) return b % (MaxLiveOrder + 1);
        const int32_t bad[] = {-1, -2, 28, 29, 30, 31, INT32_MIN, INT32_MAX, 100};
        return in_.Pick(bad);
    }
    FftScaling Flag() {
        const uint8_t b = in_.Byte();
        const FftScaling good[] = {ForwardByN, InverseByN, BothBySqrtN, NoScaling};
        if (b < 220) return good[b % 4];
        const FftScaling bad[] = {0, 3, 5, 16, -1, INT32_MAX};
        return in_.Pick(bad);
    }
    static bool GoodFlag(FftScaling f) { return f == 1 || f == 2 || f == 4 || f == 8; }
    // The order of these tests is part of what is checked. The unsigned cast turns a negative
    // order into a huge one, so -1 fails the first test together with 31 and above. Orders 28 to
    // 30 are refused only after the flag: order 29 with flag 3 expects FftErrFlag, while order 29
    // with flag 1 expects FftErrOrder.
    static FftStatus ExpectedCreateStatus(int32_t order, FftScaling flag) {
        if (static_cast<uint32_t>(order) > 30u) return FftErrOrder;
        if (!GoodFlag(flag)) return FftErrFlag;
        if (order > 27) return FftErrOrder;
        return FftOk;
    }

    Slot& PickSlot() { return slots_[in_.Byte() % SpecSlots]; }

    // Empties a slot from any state. A retired spec has already been freed and must not be freed
    // again, but its block still belongs to the slot. A placed live spec needs both calls, the
    // spec first, because its record lies inside the block.
    void Drop(Slot& s) {
        if (s.spec != nullptr && !s.retired) RealFftFree(s.spec);
        if (s.placed) FftAlignedFree(s.block);
        s = Slot{};
    }

    void Create() {
        Slot& s = PickSlot();
        Drop(s);
        const int32_t order = Order();
        const FftScaling flag = Flag();
        // A recognisable non-null address that no real spec can have. It is only compared, never
        // read through, and shows whether a failed call touched the output pointer.
        RealFftSpec* const untouched = reinterpret_cast<RealFftSpec*>(&sentinel_);
        RealFftSpec* spec = untouched;
        const bool nullOut = in_.Byte() % 32 == 0;
        const FftStatus status = RealFftInitAlloc(nullOut ? nullptr : &spec, order, flag, in_.I32());
        // A null output pointer outranks a bad order or flag, so it is expected to give
        // FftErrNullPtr whatever else was drawn.
        const FftStatus expected = nullOut ? FftErrNullPtr : ExpectedCreateStatus(order, flag);
        if (status != expected) Fault("RealFftInitAlloc status", order, status);
        if (status != FftOk) {
            if (spec != untouched) Fault("RealFftInitAlloc wrote *out on failure", order, status);
            return;
        }
        // Reads the record itself: it must carry the live tag, the requested order and the mark
        // that the engine owns the memory, in contrast to the 0 that a placed spec has.
        if (spec->tag != RealFftLiveTag || spec->order != order || spec->ownsMemory != 1) {
            Fault("a new spec's record", order, status);
        }
        s.spec = spec;
        s.order = order;
        s.flag = flag;
    }

    // A spec in the caller's own block (ownsMemory 0): once freed, its record
    // stays readable with tag 0, the retired spec every operation must refuse.
    void Place() {
        Slot& s = PickSlot();
        Drop(s);
        const int32_t order = static_cast<int32_t>(in_.Byte() % 13);
        const FftScaling flag = Flag();
        int64_t specBytes = 0, scratchBytes = 0;
        // Orders here run from 0 to 12, so a refusal can only come from a bad flag. The slot was
        // already emptied and simply stays empty.
        if (RealFftQuerySizes(order, flag, &specBytes, &scratchBytes, nullptr) != FftOk) return;
        void* block = FftAlignedAlloc(specBytes);
        void* scratch = scratchBytes > 0 ? FftAlignedAlloc(scratchBytes) : nullptr;
        const FftStatus status = RealFftBuildSpec(order, flag, in_.I32(), block, specBytes, scratch, scratchBytes);
        // The scratch goes back before the spec is ever used, so a spec that still pointed into it
        // would be caught as a use after free. The pointer may be null here, when no scratch was
        // needed.
        FftAlignedFree(scratch);
        if (status != FftOk) Fault("RealFftBuildSpec", order, status);
        s.spec = static_cast<RealFftSpec*>(block);
        s.order = order;
        s.flag = flag;
        s.placed = true;
        s.block = block;
        if (in_.Byte() % 2 == 0) Retire(s);
    }

    void Retire(Slot& s) {
        const FftStatus status = RealFftFree(s.spec);
        if (status != FftOk) Fault("RealFftFree of a placed spec", s.order, status);
        // Reading the record after the free is valid only because the block is the caller's. This
        // must never be called on a spec made by RealFftInitAlloc, whose memory goes with the
        // free.
        if (s.spec->tag != 0) Fault("a freed spec keeps its live tag", s.order, status);
        s.retired = true;
    }

    void Free() {
        const uint8_t what = in_.Byte() % 4;
        if (what == 0) {
            const FftStatus status = RealFftFree(nullptr);
            if (status != FftErrNullPtr) Fault("RealFftFree(null)", -1, status);
            return;
        }
        Slot& s = PickSlot();
        if (s.spec == nullptr) return;
        // A second free of a retired spec must be refused by its tag. The slot stays as it is, so
        // later steps can keep using the retired spec.
        if (s.retired) {
            const FftStatus status = RealFftFree(s.spec);
            if (status != FftErrSpec) Fault("RealFftFree of a retired spec", s.order, status);
            return;
        }
        if (s.placed) {
            Retire(s);
            return;
        }
        const FftStatus status = RealFftFree(s.spec);
        if (status != FftOk) Fault("RealFftFree", s.order, status);
        // The engine has released the record, so the slot is cleared without Drop, which would
        // free the same spec twice.
        s = Slot{};
    }

    void Transform() {
        Slot& s = PickSlot();
        // An empty slot always means a null spec, and a filled one is replaced by null once in 32
        // draws. With no spec to give the order, a small one from 0 to 7 sizes the buffers.
        const bool nullSpec = s.spec == nullptr || in_.Byte() % 32 == 0;
        const int32_t order = nullSpec ? static_cast<int32_t>(in_.Byte() % 8) : s.order;
        const std::size_t n = std::size_t{1} << order;
        std::vector<double> x(n);
        const uint8_t shape = in_.Byte();
        for (std::size_t i = 0; i < n; ++i) {
            // The first 16 values are always raw bit patterns, NaN and infinity included. Beyond
            // them two shapes in three use a cosine, so a large transform does not need input
            // bytes for all of its values.
            if (shape % 3 == 0 || i < 16)
                x[i] = in_.RawDouble();
            else
                x[i] = std::cos(0.37 * static_cast<double>(i) + shape);
        }
        const bool inverse = in_.Byte() % 2 == 1;
        const bool inPlace = in_.Byte() % 2 == 1;
        const uint8_t nulls = in_.Byte();
        // Remainder 1 nulls the source and 2 the destination, each for 9 of the 256 byte values.
        // In place there is one pointer, and either remainder nulls it.
        const bool nullSrc = nulls % 29 == 1, nullDst = nulls % 29 == 2;
        // A work buffer at any alignment, or none.
        std::vector<uint8_t> work;
        void* workBuffer = nullptr;
        // A retired spec is not asked for its size, because that query would be refused; its
        // transform runs with no work buffer.
        if (!nullSpec && !s.retired && in_.Byte() % 4 != 0) {
            int32_t bytes = 0;
            RealFftGetBufSize(s.spec, &bytes);
            const std::size_t offset = in_.Byte() % 64;
            // The extra byte keeps the vector from being empty: with a size of 0 and offset 0 it
            // still holds one byte, so workBuffer is a real pointer and not the null that means no
            // buffer.
            work.assign(static_cast<std::size_t>(bytes) + offset + 1, 0);
            workBuffer = work.data() + offset;
        }
        std::vector<double> out(n, -7.25);
        const RealFftSpec* spec = nullSpec ? nullptr : s.spec;
        double* dst = inPlace ? x.data() : out.data();
        // Snapshot of the memory the call may write: the input itself in place, otherwise the
        // -7.25 fill. It serves the failure check and, for an in-place forward transform, is the
        // only remaining copy of the input.
        const std::vector<double> before = inPlace ? x : out;
        FftStatus status;
        if (inPlace) {
            double* p = (nullSrc || nullDst) ? nullptr : x.data();
            status = inverse ? RealFftInverseInPlace(p, spec, workBuffer) : RealFftForwardInPlace(p, spec, workBuffer);
        } else {
            const double* src = nullSrc ? nullptr : x.data();
            double* d = nullDst ? nullptr : out.data();
            status = inverse ? RealFftInverse(src, d, spec, workBuffer) : RealFftForward(src, d, spec, workBuffer);
        }
        FftStatus expected = FftOk;
        // Precedence matters when several things are wrong at once: a null spec comes first, then
        // a retired one, then null data. A retired spec with a null source must therefore give
        // FftErrSpec.
        if (spec == nullptr)
            expected = FftErrNullPtr;
        else if (s.retired)
            expected = FftErrSpec;
        else if (nullSrc || nullDst)
            expected = FftErrNullPtr;
        if (status != expected) Fault("transform status", order, status);
        if (status != FftOk) {
            // Compares bytes and not values, since the raw input may hold NaN, which never equals
            // itself.
            if (std::memcmp(before.data(), dst, n * sizeof(double)) != 0)
                Fault("a failed transform wrote", order, status);
            return;
        }
        if (!inverse) CheckRoundTrip(s, inPlace ? before : x, dst, workBuffer);
    }

    // Forward result `spectrum` of `x`; the inverse must give x back.
    void CheckRoundTrip(const Slot& s, const std::vector<double>& x, const double* spectrum, void* workBuffer) {
        const std::size_t n = x.size();
        double peak = 0.0;
        for (double v : x) {
            if (!std::isfinite(v)) return;  // NaN and infinity propagate; nothing to compare
            peak = std::max(peak, std::fabs(v));
        }
        // The spectrum's bins reach N x peak; far from overflow only.
        if (peak > 1e300 / static_cast<double>(n)) return;
        std::vector<double> back(n);
        const FftStatus status = RealFftInverse(spectrum, back.data(), s.spec, workBuffer);
        if (status != FftOk) Fault("inverse status", s.order, status);
        // NoScaling divides in neither direction, so the round trip returns N times the input: at
        // order 3 a value of 1 comes back as 8. The other three flags return the input itself.
        const double gain = s.flag == NoScaling ? static_cast<double>(n) : 1.0;
        const double eps = std::numeric_limits<double>::epsilon();
        // Below the normal range a double keeps absolute steps of denorm_min;
        // a forward transform that scales down (ForwardByN, BothBySqrtN) lands
        // there and the inverse then sums N such values.
        const double allowed =
            16.0 * eps * (s.order + 1) * peak * gain +
            4.0 * (s.order + 1) * static_cast<double>(n) * std::numeric_limits<double>::denorm_min() * gain;
        for (std::size_t i = 0; i < n; ++i) {
            // Written as a negated <= so that a NaN in the result counts as a failure; a plain >
            // would let it pass.
            if (!(std::fabs(back[i] - gain * x[i]) <= allowed)) {
                std::fprintf(stderr, "value %zu: %.17g back, %.17g in, allowed error %.3g\n", i, back[i], x[i],
                             allowed);
                Fault("round trip", s.order, status);
            }
        }
    }

    void Multiply() {
        const int32_t lengths[] = {-1, 0, 1, 2, 3, 7, 8, 64, 65};
        const int32_t length = in_.Pick(lengths);
        // A length below 1 still gets one-element vectors, so the pointers are non-null and the
        // length is the only thing wrong with the call.
        const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 1;
        std::vector<double> a(n), b(n), dst(n, -3.5);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = in_.RawDouble();
            b[i] = in_.Byte() % 2 ? in_.RawDouble() : 1.0;
        }
        const uint8_t mode = in_.Byte() % 6;
        const double* pa = mode == 1 ? nullptr : a.data();
        const double* pb = mode == 2 ? nullptr : b.data();
        // Modes 1 to 3 null one pointer each, 4 and 5 write the product over a or b, and 0 uses a
        // separate destination.
        double* pd = mode == 3 ? nullptr : mode == 4 ? a.data() : mode == 5 ? b.data() : dst.data();
        const FftStatus status = MulPackedSpectra(pa, pb, pd, length);
        // Null pointers are tested before the length: mode 1 with length -1 expects FftErrNullPtr,
        // not FftErrSize.
        const FftStatus expected = (pa == nullptr || pb == nullptr || pd == nullptr) ? FftErrNullPtr
                                   : length < 1                                      ? FftErrSize
                                                                                     : FftOk;
        if (status != expected) Fault("MulPackedSpectra status", length, status);
    }

    // RealFftProductInverse (or its upper-half form) against MulPackedSpectra
    // followed by RealFftInverseInPlace: the same statuses, nothing written on
    // failure, and the same bits on success (any NaN matching any NaN).
    void ProductInverse() {
        Slot& s = PickSlot();
        const bool nullSpec = s.spec == nullptr || in_.Byte() % 32 == 0;
        const int32_t order = nullSpec ? static_cast<int32_t>(in_.Byte() % 8) : s.order;
        const std::size_t n = std::size_t{1} << order;
        std::vector<double> a(n), b(n);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = i < 16 ? in_.RawDouble() : std::sin(0.11 * static_cast<double>(i));
            b[i] = i < 16 ? in_.RawDouble() : std::cos(0.23 * static_cast<double>(i));
        }
        const uint8_t mode = in_.Byte();
        const bool upperHalf = mode % 2 == 1;
        // The low bit of mode chooses the form and the next three bits the destination. For
        // example 13 is odd, so upper half, and 13 / 2 = 6 writes over b.
        const uint8_t where = (mode / 2) % 8;  // 0..4 dst apart, 5 a, 6 b, 7 null pointers
        const uint8_t nulls = in_.Byte();
        std::vector<uint8_t> work;
        void* workBuffer = nullptr;
        if (!nullSpec && !s.retired && in_.Byte() % 4 != 0) {
            int32_t bytes = 0;
            RealFftGetBufSize(s.spec, &bytes);
            const std::size_t offset = in_.Byte() % 64;
            work.assign(static_cast<std::size_t>(bytes) + offset + 1, 0);
            workBuffer = work.data() + offset;
        }
        const RealFftSpec* spec = nullSpec ? nullptr : s.spec;
        // The expected result, from copies, before any output is written.
        std::vector<double> want(n);
        // This must run before the call under test, because pd may be a or b and the factors would
        // then be gone. It uses the same spec and work buffer, which the bit-for-bit comparison
        // relies on.
        if (spec != nullptr && !s.retired) {
            if (MulPackedSpectra(a.data(), b.data(), want.data(), static_cast<int32_t>(n)) != FftOk ||
                RealFftInverseInPlace(want.data(), spec, workBuffer) != FftOk) {
                Fault("product then inverse", order, -1);
            }
        }
        // One element more than the upper half needs; the last one keeps its 2.5 as a guard
        // against writing too far.
        std::vector<double> dst(n, -1.5), upper(n / 2 + 1, 2.5);
        double* pd = where == 5 ? a.data() : where == 6 ? b.data() : dst.data();
        const double* pa = a.data();
        const double* pb = b.data();
        double* pu = upper.data();
        if (where == 7) {
            const uint8_t which = nulls % 4;
            if (which == 0)
                pa = nullptr;
            else if (which == 1)
                pb = nullptr;
            else if (which == 2)
                pd = nullptr;
            else
                pu = upperHalf ? nullptr : pu;
        }
        // Copies from pd so that an aliased a or b is covered too. With a null pd it copies dst,
        // only to have a valid range; the comparison below is then skipped.
        const std::vector<double> dstBefore(pd != nullptr ? pd : dst.data(), (pd != nullptr ? pd : dst.data()) + n);
        const std::vector<double> upperBefore = upper;
        const FftStatus status = upperHalf ? RealFftProductInverseUpperHalf(pa, pb, pd, pu, spec, workBuffer)
                                           : RealFftProductInverse(pa, pb, pd, spec, workBuffer);
        FftStatus expected = FftOk;
        // The upper-half pointer is judged before the spec, so a null one gives FftErrNullPtr even
        // with a retired spec, whereas null pa, pb or pd then give FftErrSpec.
        if (upperHalf && pu == nullptr)
            expected = FftErrNullPtr;
        else if (spec == nullptr)
            expected = FftErrNullPtr;
        else if (s.retired)
            expected = FftErrSpec;
        else if (pa == nullptr || pb == nullptr || pd == nullptr)
            expected = FftErrNullPtr;
        if (status != expected) Fault("product inverse status", order, status);
        if (status != FftOk) {
            if (pd != nullptr && std::memcmp(dstBefore.data(), pd, n * sizeof(double)) != 0) {
                Fault("a failed product inverse wrote its destination", order, status);
            }
            if (std::memcmp(upperBefore.data(), upper.data(), upper.size() * sizeof(double)) != 0) {
                Fault("a failed product inverse wrote the upper half", order, status);
            }
            return;
        }
        const double* got = upperHalf ? upper.data() : pd;
        // The upper half is N/2 values (none at order 0).
        const std::size_t first = upperHalf ? n / 2 : 0;
        const std::size_t count = upperHalf ? n / 2 : n;
        // The index i runs over the full result, and got is shifted by first. At order 3 the
        // upper-half form compares upper[0] to upper[3] with want[4] to want[7]. Comparing bytes
        // also tells -0.0 from 0.0.
        for (std::size_t i = first; i < first + count; ++i) {
            const double g = got[i - first], w = want[i];
            if (!(std::isnan(g) && std::isnan(w)) && std::memcmp(&g, &w, sizeof g) != 0) {
                std::fprintf(stderr, "value %zu: %.17g, product then inverse %.17g\n", i, g, w);
                Fault("product inverse bits", order, status);
            }
        }
        if (upperHalf && upper[n / 2] != upperBefore[n / 2]) Fault("wrote past the upper half", order, status);
    }

    void Query() {
        int64_t a = 0, b = 0, c = 0;
        const int32_t order = in_.Byte() < 128 ? Order() : in_.I32();
        const FftScaling flag = Flag();
        const uint8_t nulls = in_.Byte();
        // Each of the three low bits of nulls drops one output; 5 drops the first and third. The
        // expected status ignores them, since every combination of null outputs is allowed.
        const FftStatus status = RealFftQuerySizes(order, flag, nulls & 1 ? nullptr : &a, nulls & 2 ? nullptr : &b,
                                                   nulls & 4 ? nullptr : &c);
        if (status != ExpectedCreateStatus(order, flag)) Fault("RealFftQuerySizes status", order, status);
    }

    void BufSize() {
        Slot& s = PickSlot();
        int32_t size = -1;
        const bool nullSize = in_.Byte() % 8 == 0;
        const FftStatus status = RealFftGetBufSize(s.spec, nullSize ? nullptr : &size);
        // Here a null size outranks a retired spec, unlike in the transforms, where the retired
        // tag is reported before null data.
        const FftStatus expected = (s.spec == nullptr || nullSize) ? FftErrNullPtr : s.retired ? FftErrSpec : FftOk;
        if (status != expected) Fault("RealFftGetBufSize status", s.order, status);
        if (status == FftOk && size < 0) Fault("negative work-buffer size", s.order, status);
    }

    void Memory() {
        const int32_t path = FftUsesVectorKernels();
        if (path != 0 && path != 1) Fault("FftUsesVectorKernels", 0, path);
        const int64_t sizes[] = {0, -1, 1, 63, 64, 4096, INT64_MIN, INT64_MAX};
        const int64_t size = in_.Pick(sizes);
        void* p = FftAlignedAlloc(size);
        // Sizes below 1 must give null. For a positive size null is accepted as well, since a
        // request such as INT64_MAX cannot be met.
        if (size <= 0 && p != nullptr) Fault("FftAlignedAlloc of a size below 1", 0, 0);
        if (p != nullptr) {
            if (reinterpret_cast<uintptr_t>(p) % 64 != 0) Fault("FftAlignedAlloc alignment", 0, 0);
            std::memset(p, 0x5A, static_cast<std::size_t>(size));
            const int32_t length = static_cast<int32_t>(size);
            if (FftZeroBytes(p, length) != FftOk) Fault("FftZeroBytes", 0, 0);
            // Whole doubles only: 63 bytes give 63 / 8 = 7. A length of 1 is skipped, because it
            // would round down to a count of 0.
            if (length >= 8 && FftZeroDoubles(static_cast<double*>(p), length / 8) != FftOk)
                Fault("FftZeroDoubles", 0, 0);
        }
        FftAlignedFree(p);
        // Each call has exactly one bad argument, so the expected status is unambiguous. The
        // sentinel serves as a valid address, aligned well enough for the cast to double.
        if (FftZeroBytes(nullptr, 4) != FftErrNullPtr || FftZeroBytes(&sentinel_, 0) != FftErrSize ||
            FftZeroDoubles(nullptr, 1) != FftErrNullPtr ||
            FftZeroDoubles(reinterpret_cast<double*>(&sentinel_), -1) != FftErrSize) {
            Fault("FftZero argument checks", 0, 0);
        }
    }

    FuzzInput& in_;
    Slot slots_[SpecSlots];
    alignas(64) unsigned char sentinel_[128] = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    Driver driver(in);
    // Stops after 64 operations or when the bytes run out, which bounds the time one input can
    // take. The driver is declared after the input it refers to, so it is destroyed first.
    for (int step = 0; step < 64 && !in.empty(); ++step) driver.Step();
    return 0;
}
