// Four-lane cosine and sine with AVX2 and FMA. This file alone is compiled with
// -mavx2 -mfma; it is reached only after a CPU check.
//
// Method: x = q pi/2 + r with q = round(x 2/pi) and r in [-pi/4, pi/4] kept as
// a double-double (hi + lo): pi/2 is split into three 26-bit pieces and a
// fourth full double, so for |q| < 2^27 every product q P_k of the first three
// is exact and x - q P1 is exact (Sterbenz); the rest is accumulated with
// error-free sums. sin r and cos r come from the classic minimax kernels for
// [-pi/4, pi/4] (error below 1 ulp, with the correction for lo; the polynomial
// steps use fused multiply-adds, the compensated terms do not), and the
// quadrant q mod 4 picks and signs them. Lanes beyond the reduction's range
// (|x| > 2^26) or not finite take the C library for the whole vector.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "array/phase_trig_internal.h"

namespace kestrivox::array::detail {
namespace {

constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double PiOver2Part1 = 0x1.921fb50000000p+0;   // 26 significant bits
constexpr double PiOver2Part2 = 0x1.110b460000000p-26;  // 26 significant bits
constexpr double PiOver2Part3 = 0x1.1a62630000000p-54;  // 26 significant bits
constexpr double PiOver2Part4 = 0x1.8a2e03707344ap-81;  // the rest, to 2^-134
constexpr double ReductionLimit = 0x1p26;

// sin r = r + r^3 (S1 + r^2 (S2 + ...)) on [-pi/4, pi/4].
constexpr double S1 = -1.66666666666666324348e-01;
constexpr double S2 = 8.33333333332248946124e-03;
constexpr double S3 = -1.98412698298579493134e-04;
constexpr double S4 = 2.75573137070700676789e-06;
constexpr double S5 = -2.50507602534068634195e-08;
constexpr double S6 = 1.58969099521155010221e-10;
// cos r = 1 - r^2/2 + r^4 (C1 + r^2 (C2 + ...)) on [-pi/4, pi/4].
constexpr double C1 = 4.16666666666666019037e-02;
constexpr double C2 = -1.38888888888741095749e-03;
constexpr double C3 = 2.48015872894767294178e-05;
constexpr double C4 = -2.75573143513906633035e-07;
constexpr double C5 = 2.08757232129817482790e-09;
constexpr double C6 = -1.13596475577881948265e-11;

inline __m256d Set(double v) { return _mm256_set1_pd(v); }
inline __m256d Add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
inline __m256d Sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
inline __m256d Mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
// a b + c with one rounding (polynomial steps only).
inline __m256d MulAdd(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }

// s + err = a + b exactly.
inline void TwoSum(__m256d a, __m256d b, __m256d& s, __m256d& err) {
    s = Add(a, b);
    const __m256d bb = Sub(s, a);
    err = Add(Sub(a, Sub(s, bb)), Sub(b, bb));
}

// sin(hi + lo) for |hi + lo| <= pi/4, |lo| <= ulp(hi) / 2.
inline __m256d KernelSin(__m256d hi, __m256d lo) {
    const __m256d z = Mul(hi, hi);
    const __m256d w = Mul(z, z);
    // r = S2 + z (S3 + z S4) + z w (S5 + z S6)
    const __m256d r = MulAdd(Mul(z, w), MulAdd(z, Set(S6), Set(S5)), MulAdd(z, MulAdd(z, Set(S4), Set(S3)), Set(S2)));
    const __m256d v = Mul(z, hi);
    // hi - ((z (lo/2 - v r) - lo) - v S1)
    const __m256d inner = Sub(Mul(z, Sub(Mul(Set(0.5), lo), Mul(v, r))), lo);
    return Sub(hi, Sub(inner, Mul(v, Set(S1))));
}

// cos(hi + lo) for |hi + lo| <= pi/4, |lo| <= ulp(hi) / 2.
inline __m256d KernelCos(__m256d hi, __m256d lo) {
    const __m256d z = Mul(hi, hi);
    const __m256d w = Mul(z, z);
    // r = z (C1 + z (C2 + z C3)) + w^2 (C4 + z (C5 + z C6))
    const __m256d r = MulAdd(Mul(w, w), MulAdd(z, MulAdd(z, Set(C6), Set(C5)), Set(C4)),
                             Mul(z, MulAdd(z, MulAdd(z, Set(C3), Set(C2)), Set(C1))));
    const __m256d hz = Mul(Set(0.5), z);
    const __m256d one = Set(1.0);
    const __m256d big = Sub(one, hz);
    // big + (((1 - big) - hz) + (z r - hi lo))
    return Add(big, Add(Sub(Sub(one, big), hz), Sub(Mul(z, r), Mul(hi, lo))));
}

inline void CosSin4(__m256d x, __m256d& cosOut, __m256d& sinOut) {
    const __m256d q = _mm256_round_pd(Mul(x, Set(TwoOverPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // r = x - q pi/2 as hi + lo.
    const __m256d r1 = _mm256_fnmadd_pd(q, Set(PiOver2Part1), x);  // exact
    __m256d hi, lo, err;
    TwoSum(r1, Mul(q, Set(-PiOver2Part2)), hi, lo);
    TwoSum(hi, Mul(q, Set(-PiOver2Part3)), hi, err);
    lo = Add(lo, err);
    lo = _mm256_fnmadd_pd(q, Set(PiOver2Part4), lo);
    const __m256d sum = Add(hi, lo);
    lo = Sub(lo, Sub(sum, hi));
    hi = sum;

    const __m256d sinR = KernelSin(hi, lo);
    const __m256d cosR = KernelCos(hi, lo);

    // Quadrant: odd q swaps the two; bit 1 of q negates sin, bit 1 of q + 1 negates cos.
    const __m256i quadrant = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(q));
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256d swap = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(quadrant, one), one));
    const __m256d sinSign =
        _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(quadrant, _mm256_set1_epi64x(2)), 62));
    const __m256d cosSign = _mm256_castsi256_pd(
        _mm256_slli_epi64(_mm256_and_si256(_mm256_add_epi64(quadrant, one), _mm256_set1_epi64x(2)), 62));
    sinOut = _mm256_xor_pd(_mm256_blendv_pd(sinR, cosR, swap), sinSign);
    cosOut = _mm256_xor_pd(_mm256_blendv_pd(cosR, sinR, swap), cosSign);
}

// True when every lane is finite and within the reduction's range.
inline bool InRange(__m256d x) {
    const __m256d magnitude = _mm256_andnot_pd(Set(-0.0), x);
    const __m256d ok = _mm256_cmp_pd(magnitude, Set(ReductionLimit), _CMP_LE_OQ);  // false for NaN
    return _mm256_movemask_pd(ok) == 0xF;
}

void CosSinBlock(const double* phases, double* cosOut, double* sinOut) {
    const __m256d x = _mm256_loadu_pd(phases);
    if (!InRange(x)) {
        for (int t = 0; t < 4; ++t) {
            cosOut[t] = std::cos(phases[t]);
            sinOut[t] = std::sin(phases[t]);
        }
        return;
    }
    __m256d c, s;
    CosSin4(x, c, s);
    _mm256_storeu_pd(cosOut, c);
    _mm256_storeu_pd(sinOut, s);
}

}  // namespace

void CosSinPhasesAvx2(const double* phases, double* cosOut, double* sinOut, int32_t count) {
    int32_t j = 0;
    // Two vectors per step keep both FMA pipes busy.
    for (; j + 8 <= count; j += 8) {
        const __m256d x0 = _mm256_loadu_pd(phases + j);
        const __m256d x1 = _mm256_loadu_pd(phases + j + 4);
        if (!InRange(x0) || !InRange(x1)) {
            CosSinBlock(phases + j, cosOut + j, sinOut + j);
            CosSinBlock(phases + j + 4, cosOut + j + 4, sinOut + j + 4);
            continue;
        }
        __m256d c0, s0, c1, s1;
        CosSin4(x0, c0, s0);
        CosSin4(x1, c1, s1);
        _mm256_storeu_pd(cosOut + j, c0);
        _mm256_storeu_pd(sinOut + j, s0);
        _mm256_storeu_pd(cosOut + j + 4, c1);
        _mm256_storeu_pd(sinOut + j + 4, s1);
    }
    for (; j + 4 <= count; j += 4) {
        CosSinBlock(phases + j, cosOut + j, sinOut + j);
    }
    if (j < count) {
        // The tail goes through the same kernel, padded with zeros.
        double x[4] = {0.0, 0.0, 0.0, 0.0};
        double c[4];
        double s[4];
        const int32_t rest = count - j;
        for (int32_t t = 0; t < rest; ++t) {
            x[t] = phases[j + t];
        }
        CosSinBlock(x, c, s);
        for (int32_t t = 0; t < rest; ++t) {
            cosOut[j + t] = c[t];
            sinOut[j + t] = s[t];
        }
    }
}

namespace {

// cos and sin of four phases: the kernel, or the C library for every lane when
// one lane is beyond the reduction's range (as CosSinBlock decides).
inline void CosSinGroup(__m256d x, __m256d& c, __m256d& s) {
    if (InRange(x)) {
        CosSin4(x, c, s);
        return;
    }
    alignas(32) double lanes[4];
    alignas(32) double cosLanes[4];
    alignas(32) double sinLanes[4];
    _mm256_store_pd(lanes, x);
    for (int t = 0; t < 4; ++t) {
        cosLanes[t] = std::cos(lanes[t]);
        sinLanes[t] = std::sin(lanes[t]);
    }
    c = _mm256_load_pd(cosLanes);
    s = _mm256_load_pd(sinLanes);
}

// Bins k .. k+3 from (cos, sin) vectors: H[2k-1 ..] = c0, -s0, c1, -s1, c2, -s2, c3, -s3.
inline void StoreBins(double* at, __m256d c, __m256d s) {
    const __m256d negS = _mm256_xor_pd(s, Set(-0.0));
    const __m256d lo = _mm256_unpacklo_pd(c, negS);  // c0 -s0 c2 -s2
    const __m256d hi = _mm256_unpackhi_pd(c, negS);  // c1 -s1 c3 -s3
    _mm256_storeu_pd(at, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(at + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
}

// CosSin4 on G independent vectors, the reduction written step by step across
// the groups so that the instruction stream alternates between G dependency
// chains (the reduction is one long chain per vector; interleaved, the
// processor keeps all of them in flight), then the kernels and the quadrant
// group by group. Every lane takes the operations of CosSin4 (the quadrant's
// low bits are read another way), so the bits are the same.
template <int G>
inline void CosSinInterleaved(const __m256d (&x)[G], __m256d (&cosOut)[G], __m256d (&negSinOut)[G]) {
    __m256d q[G], hi[G], lo[G], t[G];
#define KV_EACH _Pragma("GCC unroll 8") for (int g = 0; g < G; ++g)
    // Reduction: r = x - q pi/2 as hi + lo (as in CosSin4).
    KV_EACH q[g] = _mm256_round_pd(Mul(x[g], Set(TwoOverPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    KV_EACH t[g] = _mm256_fnmadd_pd(q[g], Set(PiOver2Part1), x[g]);
    KV_EACH TwoSum(t[g], Mul(q[g], Set(-PiOver2Part2)), hi[g], lo[g]);
    KV_EACH {
        __m256d err;
        TwoSum(hi[g], Mul(q[g], Set(-PiOver2Part3)), hi[g], err);
        lo[g] = Add(lo[g], err);
    }
    KV_EACH lo[g] = _mm256_fnmadd_pd(q[g], Set(PiOver2Part4), lo[g]);
    KV_EACH {
        const __m256d sum = Add(hi[g], lo[g]);
        lo[g] = Sub(lo[g], Sub(sum, hi[g]));
        hi[g] = sum;
    }
    KV_EACH {
        const __m256d sinR = KernelSin(hi[g], lo[g]);
        const __m256d cosR = KernelCos(hi[g], lo[g]);
        // The low bits of q from the mantissa of q + 1.5 x 2^52 (|q| <= 2^25):
        // bit 0 moved to the sign selects the swap, bit 1 (of q and of q + 1) the signs.
        const __m256i bits = _mm256_castpd_si256(Add(q[g], Set(0x1.8p52)));
        const __m256d swap = _mm256_castsi256_pd(_mm256_slli_epi64(bits, 63));
        const __m256i signBit = _mm256_set1_epi64x(INT64_MIN);
        // -sin: the sign of sin flipped, ~(bit 1 of q) in the sign place.
        const __m256d negSinSign = _mm256_castsi256_pd(_mm256_andnot_si256(_mm256_slli_epi64(bits, 62), signBit));
        const __m256d cosSign = _mm256_castsi256_pd(
            _mm256_and_si256(_mm256_slli_epi64(_mm256_add_epi64(bits, _mm256_set1_epi64x(1)), 62), signBit));
        negSinOut[g] = _mm256_xor_pd(_mm256_blendv_pd(sinR, cosR, swap), negSinSign);
        cosOut[g] = _mm256_xor_pd(_mm256_blendv_pd(cosR, sinR, swap), cosSign);
    }
#undef KV_EACH
}

}  // namespace

void FillDelaySpectrumAvx2(double* filter, double delta, double rate, double binSpacing, double radiansPerMetreHertz) {
    const __m256d spacing = Set(binSpacing), rateV = Set(rate), radians = Set(radiansPerMetreHertz),
                  deltaV = Set(delta);
    // phi = k x binSpacing x rate x radiansPerMetreHertz x delta, left to right.
    auto phases = [&](__m256d k) { return Mul(Mul(Mul(Mul(k, spacing), rateV), radians), deltaV); };
    filter[0] = 1.0;
    const __m256d four = Set(4.0);
    int32_t first = 1;
    // Bins 1 .. 992, eight groups of four per step, interleaved (fewer leave
    // the pipes waiting, more spill); a step with a lane beyond the
    // reduction's range takes the groups one by one, each deciding for itself
    // as CosSinPhases does. The lanes of a group hold bins b, b + 2, b + 1,
    // b + 3, so that pairing each cosine with its -sine is a shuffle within
    // the two halves of the register.
    constexpr int Groups = 8;
    constexpr int32_t Step = 4 * Groups;
    constexpr int32_t Steps = 1020 / Step;  // bins 1 .. Steps x Step
    // |phi| grows with k (each product rounds monotonically), so when the
    // last bin of these steps is finite and within range, every bin before it
    // is, and no step needs to test its lanes.
    const bool allInRange = InRange(phases(Set(static_cast<double>(Steps * Step))));
    // With an integer rate (a sample rate), k x binSpacing x rate is exact for
    // every bin (k below 2^11, |rate| below 2^31, binSpacing 2^-11), so it
    // advances by exact additions: the same phases with two products fewer.
    const bool exactSteps = binSpacing == 0x1p-11 && rate == std::trunc(rate) && std::fabs(rate) < 0x1p31;
    __m256d paired = _mm256_setr_pd(1.0, 3.0, 2.0, 4.0);
    __m256d pairedRate = Mul(Mul(paired, spacing), rateV);
    const __m256d rateStep = Mul(Mul(four, spacing), rateV);
    for (int32_t step = 0; step < Steps; ++step, first += Step) {
        __m256d x[Groups], c[Groups], negS[Groups];
        for (int g = 0; g < Groups; ++g) {
            x[g] = exactSteps ? Mul(Mul(pairedRate, radians), deltaV) : phases(paired);
            paired = Add(paired, four);
            pairedRate = Add(pairedRate, rateStep);
        }
        bool inRange = allInRange;
        if (!inRange) {
            inRange = true;
            for (int g = 0; g < Groups; ++g) inRange = inRange && InRange(x[g]);
        }
        if (inRange) {
            CosSinInterleaved<Groups>(x, c, negS);
        } else {
            for (int g = 0; g < Groups; ++g) {
                CosSinGroup(x[g], c[g], negS[g]);
                negS[g] = _mm256_xor_pd(negS[g], Set(-0.0));
            }
        }
        // c0 -s0 c1 -s1, then c2 -s2 c3 -s3.
        for (int g = 0; g < Groups; ++g) {
            double* at = filter + 2 * first - 1 + 8 * g;
            _mm256_storeu_pd(at, _mm256_unpacklo_pd(c[g], negS[g]));
            _mm256_storeu_pd(at + 4, _mm256_unpackhi_pd(c[g], negS[g]));
        }
    }
    // Bins 993 .. 1020.
    __m256d k = Add(Set(static_cast<double>(first)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    __m256d c, s;
    for (; first + 3 <= 1020; first += 4) {
        CosSinGroup(phases(k), c, s);
        StoreBins(filter + 2 * first - 1, c, s);
        k = Add(k, four);
    }
    // Bins 1021 .. 1023 with the bin-1024 phase in the last lane.
    const __m256d last = _mm256_blend_pd(phases(k), Set(rate * radiansPerMetreHertz * 0.5 * delta), 0x8);
    CosSinGroup(last, c, s);
    alignas(32) double cosLanes[4];
    alignas(32) double sinLanes[4];
    _mm256_store_pd(cosLanes, c);
    _mm256_store_pd(sinLanes, s);
    for (int t = 0; t < 3; ++t) {
        filter[2 * (1021 + t) - 1] = cosLanes[t];
        filter[2 * (1021 + t)] = -sinLanes[t];
    }
    filter[2047] = cosLanes[3];
}

}  // namespace kestrivox::array::detail
