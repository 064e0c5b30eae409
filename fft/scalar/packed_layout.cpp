// Moves between the packed spectrum layout and the edge-first layout the
// split and merge steps work in, and the edge bins of both directions.
#include "fft/scalar/packed_layout.h"

#include <cstring>

#include "fft/avx2/stages.h"
#include "fft/simd_dispatch.h"

namespace kestrivox::fft {

// Edge-first spectrum R0, R(N/2), R1, I1, ... to the packed layout: bins move
// down one place and the Nyquist value goes last.
void RotateToPacked(double* dst, int64_t n) {
    const double nyquist = dst[1];
    std::memmove(dst + 1, dst + 2, static_cast<size_t>(n - 2) * sizeof(double));
    dst[n - 1] = nyquist;
}

// Z[0] = (a, b) gives R0 = a + b and R(N/2) = a - b.
void ForwardEdgeBins(double* dst) {
    const double a = dst[0];
    const double b = dst[1];
    dst[0] = a + b;
    dst[1] = a - b;
}

// Packed spectrum into dst as the edge-first spectrum R0, R(N/2), R1, I1, ...
// The Nyquist value is read first, so src may be dst.
void RearrangeEdgeFirst(const double* src, double* dst, int64_t n) {
    if (n == 1) {
        dst[0] = src[0];
        return;
    }
    const double nyquist = src[n - 1];
    if (src != dst) {
        std::memcpy(dst + 2, src + 1, static_cast<size_t>(n - 2) * sizeof(double));
    } else if (UseAvx2()) {
        avx2::ShiftUpOne(dst + 1, n - 2);
    } else {
        // From the top down, so every value is read before its place is written.
        for (int64_t e = n - 3; e >= 1; e -= 2) {
            dst[e + 2] = dst[e + 1];
            dst[e + 1] = dst[e];
        }
    }
    dst[0] = src[0];
    dst[1] = nyquist;
}

// (R0, R(N/2)) becomes Z'[0] = (R0 + R(N/2), R0 - R(N/2)).
void InverseEdgeBins(double* dst) {
    const double r0 = dst[0];
    const double nyquist = dst[1];
    dst[0] = r0 + nyquist;
    dst[1] = r0 - nyquist;
}

}  // namespace kestrivox::fft
