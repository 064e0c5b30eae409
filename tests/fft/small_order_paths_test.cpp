// The whole transforms of orders 0 to 6 read and write the packed spectrum in
// their kernels (no separate layout move). They must give the same bits as
// the kernels on the edge-first layout followed (forward) or preceded
// (inverse) by the moves between the layouts (within rounding where doubles
// are evaluated in wider registers), for every scaling, in place and
// out of place, at any 8-byte offset of the buffers, and must not touch a
// double outside the N they own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fft/real_fft.h"
#include "fft/scalar/packed_layout.h"
#include "fft/small/kernels.h"
#include "fft/transform_stages.h"
#include "tests/fft/fft_test_util.h"

namespace kestrivox::fft {
namespace {

// Forward, step by step: the edge-first kernel, then the rotation into the
// packed layout; order 6 through the 32-point kernel, edge bins and split.
std::vector<double> ForwardStepByStep(const std::vector<double>& x, const RealFftSpec* spec) {
    const int32_t order = spec->order;
    const int64_t n = int64_t{1} << order;
    const bool scaled = spec->scaleForward == 1;
    std::vector<double> out(static_cast<size_t>(n));
    if (order <= 5) {
        if (scaled) {
            SmallRealForwardScaled(order, x.data(), out.data(), spec->scale);
        } else {
            SmallRealForward(order, x.data(), out.data());
        }
        if (n > 2) RotateToPacked(out.data(), n);
        return out;
    }
    if (scaled) {
        ComplexForward32Scaled(x.data(), out.data(), spec->scale);
    } else {
        ComplexForward32(x.data(), out.data());
    }
    ForwardEdgeBins(out.data());
    ForwardRealSplit(out.data(), 32, spec->forwardSplit);
    RotateToPacked(out.data(), n);
    return out;
}

// Inverse, step by step: the rearrangement into the edge-first layout, then
// the kernel in place; order 6 with the edge bins and merge before it.
std::vector<double> InverseStepByStep(const std::vector<double>& packed, const RealFftSpec* spec) {
    const int32_t order = spec->order;
    const int64_t n = int64_t{1} << order;
    const bool scaled = spec->scaleInverse == 1;
    std::vector<double> out(static_cast<size_t>(n));
    RearrangeEdgeFirst(packed.data(), out.data(), n);
    if (order <= 5) {
        if (scaled) {
            SmallRealInverseScaled(order, out.data(), spec->scale);
        } else {
            SmallRealInverse(order, out.data());
        }
        return out;
    }
    InverseEdgeBins(out.data());
    InverseRealMerge(out.data(), 32, spec->inverseMerge);
    if (scaled) {
        ComplexInverse32Scaled(out.data(), spec->scale);
    } else {
        ComplexInverse32(out.data());
    }
    return out;
}

// Index of the first difference in bits, or -1.
int64_t FirstBitDifference(const double* got, const std::vector<double>& want) {
    for (size_t i = 0; i < want.size(); ++i) {
        if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0) return static_cast<int64_t>(i);
    }
    return -1;
}

// Where doubles are evaluated in wider registers (x87 on i386) the rounding
// depends on where the compiler spills, so two compilations of one kernel may
// differ in the last place; there the results only have to agree within a few.
constexpr bool kExactDoubles = FLT_EVAL_METHOD == 0;
constexpr double kExcessPrecisionBound = 4e-16;

constexpr double kGuard = -31415.0;
constexpr int kGuardCount = 8;  // doubles of guard on each side

// Every double of `area` outside [first, first + count) still holds the guard.
void ExpectGuardsKept(const std::vector<double>& area, size_t first, int64_t count, const std::string& where) {
    for (size_t i = 0; i < area.size(); ++i) {
        if (i >= first && i < first + static_cast<size_t>(count)) continue;
        EXPECT_EQ(area[i], kGuard) << where << ": wrote the double at " << static_cast<int64_t>(i - first)
                                   << " from the start of its array";
    }
}

struct Direction {
    const char* name;
    bool inverse;
};

TEST(SmallOrderPaths, SameBitsAsTheKernelsAndLayoutMovesStepByStep) {
    for (int32_t order = 0; order <= 6; ++order) {
        const int64_t n = int64_t{1} << order;
        const std::vector<double> x = test::RandomDoubles(n, 5100 + static_cast<uint64_t>(order));
        const std::vector<double> packed = test::RandomDoubles(n, 6100 + static_cast<uint64_t>(order));
        for (int32_t flag : test::kFlags) {
            test::SpecHolder spec(order, flag);
            ASSERT_EQ(spec.status(), FftOk);
            const std::vector<double> wantForward = ForwardStepByStep(x, spec.get());
            const std::vector<double> wantInverse = InverseStepByStep(packed, spec.get());
            for (const Direction d : {Direction{"forward", false}, Direction{"inverse", true}}) {
                const std::vector<double>& input = d.inverse ? packed : x;
                const std::vector<double>& want = d.inverse ? wantInverse : wantForward;
                for (bool inPlace : {false, true}) {
                    // Offsets of one double move the arrays off their 16-byte alignment.
                    for (int offset : {0, 1}) {
                        const std::string where = std::string(d.name) + " order " + std::to_string(order) + ", " +
                                                  test::FlagName(flag) + (inPlace ? ", in place" : ", out of place") +
                                                  ", offset " + std::to_string(offset);
                        const size_t span = static_cast<size_t>(n) + 2 * kGuardCount + 1;
                        std::vector<double> srcArea(span, kGuard), dstArea(span, kGuard);
                        double* src = srcArea.data() + kGuardCount + offset;
                        double* dst = inPlace ? src : dstArea.data() + kGuardCount + offset;
                        std::copy(input.begin(), input.end(), src);
                        const FftStatus status = d.inverse ? RealFftInverse(src, dst, spec.get(), nullptr)
                                                           : RealFftForward(src, dst, spec.get(), nullptr);
                        ASSERT_EQ(status, FftOk) << where;
                        if (kExactDoubles) {
                            const int64_t at = FirstBitDifference(dst, want);
                            EXPECT_EQ(at, -1)
                                << where << ": first differing value at " << at << ", got " << (at >= 0 ? dst[at] : 0.0)
                                << ", step by step " << (at >= 0 ? want[at] : 0.0);
                        } else {
                            const double err = test::RelativeRms(dst, want.data(), n);
                            EXPECT_LE(err, kExcessPrecisionBound) << where << ": relative rms distance " << err;
                        }
                        if (!inPlace) {
                            EXPECT_EQ(std::vector<double>(src, src + n), input) << where << ": the source was written";
                        }
                        ExpectGuardsKept(srcArea, kGuardCount + offset, n, where + ", source side");
                        ExpectGuardsKept(dstArea, inPlace ? span : kGuardCount + offset, inPlace ? 0 : n,
                                         where + ", destination side");
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrivox::fft
