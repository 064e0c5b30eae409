// Internal: the packed and edge-first spectrum layouts and the edge bins.
#ifndef KESTRIVOX_FFT_SCALAR_PACKED_LAYOUT_H
#define KESTRIVOX_FFT_SCALAR_PACKED_LAYOUT_H

#include <cstdint>

namespace kestrivox::fft {

// Edge-first spectrum R0, R(N/2), R1, I1, ... to the packed layout, in place
// (n doubles): bins move down one place and the Nyquist value goes last.
void RotateToPacked(double* dst, int64_t n);
// Z[0] = (a, b) becomes (R0, R(N/2)) = (a + b, a - b).
void ForwardEdgeBins(double* dst);
// Packed spectrum of n doubles at src into dst in the edge-first layout; src may be dst.
void RearrangeEdgeFirst(const double* src, double* dst, int64_t n);
// (R0, R(N/2)) becomes Z'[0] = (R0 + R(N/2), R0 - R(N/2)).
void InverseEdgeBins(double* dst);

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SCALAR_PACKED_LAYOUT_H
