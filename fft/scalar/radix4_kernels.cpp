// Radix-4 decimation-in-time complex kernels for bit-reversed input.
// After the stage of span L every group of L consecutive values holds the
// L-point transform of its inputs in natural order.
#include "fft/avx2/stages.h"
#include "fft/simd_dispatch.h"
#include "fft/transform_stages.h"

namespace kestrivox::fft {

namespace {

// Forward rotates by e^(-...) and by -i; the inverse by the conjugates and +i.
template <bool kInverse>
struct Direction {
    // x * w (forward) or x * conj(w) (inverse)
    static inline void Mul(double xr, double xi, double wr, double wi, double& outR, double& outI) {
        if constexpr (kInverse) {
            outR = xr * wr + xi * wi;
            outI = xi * wr - xr * wi;
        } else {
            outR = xr * wr - xi * wi;
            outI = xr * wi + xi * wr;
        }
    }
    // -i * x (forward) or +i * x (inverse)
    static inline void RotateQuarter(double xr, double xi, double& outR, double& outI) {
        if constexpr (kInverse) {
            outR = -xi;
            outI = xr;
        } else {
            outR = xi;
            outI = -xr;
        }
    }
};

// Span 4, no multiplications:
// s0' = (s0 + s1) + (s2 + s3); s1' = (s0 - s1) -+ i (s2 - s3); s2' = (s0 + s1) - (s2 + s3); s3' = (s0 - s1) +- i (s2 -
// s3)
template <bool kInverse>
void FirstStage(double* __restrict d, int32_t M) {
    using Dir = Direction<kInverse>;
    for (int32_t g = 0; g < M; g += 4) {
        double* p = d + 2 * g;
        const double ar = p[0] + p[2], ai = p[1] + p[3];
        const double br = p[0] - p[2], bi = p[1] - p[3];
        const double cr = p[4] + p[6], ci = p[5] + p[7];
        const double er = p[4] - p[6], ei = p[5] - p[7];
        double rr, ri;
        Dir::RotateQuarter(er, ei, rr, ri);
        p[0] = ar + cr;
        p[1] = ai + ci;
        p[4] = ar - cr;
        p[5] = ai - ci;
        p[2] = br + rr;
        p[3] = bi + ri;
        p[6] = br - rr;
        p[7] = bi - ri;
    }
}

// Span 8 radix-2 (odd log2 M): P[k] += t, Q[k] = P[k] - t with t = w^k Q[k], w = e^(-+2 pi i / 8).
template <bool kInverse>
void Radix2Span8(double* __restrict d, int32_t M, const double* __restrict table) {
    using Dir = Direction<kInverse>;
    const double* w1 = table + 6 * (M / 8);  // (sqrt 1/2, -sqrt 1/2)
    const double cr = w1[0], ci = w1[1];
    for (int32_t g = 0; g < M; g += 8) {
        double* p = d + 2 * g;
        double* q = p + 8;
        double tr[4], ti[4];
        tr[0] = q[0];
        ti[0] = q[1];
        Dir::Mul(q[2], q[3], cr, ci, tr[1], ti[1]);
        Dir::RotateQuarter(q[4], q[5], tr[2], ti[2]);
        Dir::Mul(q[6], q[7], -cr, ci, tr[3], ti[3]);
        for (int32_t k = 0; k < 4; ++k) {
            const double pr = p[2 * k], pi = p[2 * k + 1];
            p[2 * k] = pr + tr[k];
            p[2 * k + 1] = pi + ti[k];
            q[2 * k] = pr - tr[k];
            q[2 * k + 1] = pi - ti[k];
        }
    }
}

// One radix-4 stage of span L:
// y0 = Q0[k]; y1 = f2 Q1[k]; y2 = f1 Q2[k]; y3 = f3 Q3[k];
// Q0 = (y0 + y1) + (y2 + y3); Q2 = (y0 + y1) - (y2 + y3); Q1 = (y0 - y1) -+ i (y2 - y3); Q3 = (y0 - y1) +- i (y2 - y3)
template <bool kInverse>
void Radix4Stage(double* __restrict d, int32_t M, int32_t L, const double* __restrict table) {
    using Dir = Direction<kInverse>;
    const int32_t quarter = L / 4;
    const int32_t stride = 6 * (M / L);
    for (int32_t g = 0; g < M; g += L) {
        double* q0 = d + 2 * g;
        double* q1 = q0 + 2 * quarter;
        double* q2 = q1 + 2 * quarter;
        double* q3 = q2 + 2 * quarter;
        const double* w = table;
        for (int32_t k = 0; k < quarter; ++k, w += stride) {
            const double y0r = q0[2 * k], y0i = q0[2 * k + 1];
            double y1r, y1i, y2r, y2i, y3r, y3i;
            Dir::Mul(q1[2 * k], q1[2 * k + 1], w[2], w[3], y1r, y1i);
            Dir::Mul(q2[2 * k], q2[2 * k + 1], w[0], w[1], y2r, y2i);
            Dir::Mul(q3[2 * k], q3[2 * k + 1], w[4], w[5], y3r, y3i);
            const double ar = y0r + y1r, ai = y0i + y1i;
            const double br = y0r - y1r, bi = y0i - y1i;
            const double cr = y2r + y3r, ci = y2i + y3i;
            double er, ei;
            Dir::RotateQuarter(y2r - y3r, y2i - y3i, er, ei);
            q0[2 * k] = ar + cr;
            q0[2 * k + 1] = ai + ci;
            q2[2 * k] = ar - cr;
            q2[2 * k + 1] = ai - ci;
            q1[2 * k] = br + er;
            q1[2 * k + 1] = bi + ei;
            q3[2 * k] = br - er;
            q3[2 * k + 1] = bi - ei;
        }
    }
}

bool OddLog2(int32_t M) { return (M & 0x2AAAAAAA) != 0; }

template <bool kInverse>
void ComplexKernel(double* data, int32_t M, const double* table) {
    FirstStage<kInverse>(data, M);
    int32_t span = 4;
    if (OddLog2(M)) {
        Radix2Span8<kInverse>(data, M, table);
        span = 8;
    }
    for (int32_t L = span * 4; L <= M; L *= 4) Radix4Stage<kInverse>(data, M, L, table);
}

}  // namespace

void ComplexForwardKernel(double* data, int32_t M, const double* table) {
    if (M >= 16 && UseAvx2()) {
        avx2::ComplexKernel(data, M, table, false);
    } else {
        ComplexKernel<false>(data, M, table);
    }
}

void ComplexInverseKernel(double* data, int32_t M, const double* table) {
    if (M >= 16 && UseAvx2()) {
        avx2::ComplexKernel(data, M, table, true);
    } else {
        ComplexKernel<true>(data, M, table);
    }
}

}  // namespace kestrivox::fft
