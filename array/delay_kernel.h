// The kept taps of a delay's periodic impulse response, in closed form. The
// inverse transform of the delay spectrum e^(-i k theta) (bins 0 .. 1023, the
// bin-1024 term cos(1024 theta) real) is, for a delay of D = 1024 theta / pi
// samples, the periodic interpolation kernel
//   h[n] = (-1)^(n+1) sin(pi D) cot(pi (n - D) / 2048) / 2048,
// whose limit at n = D (an integer delay) is 1. With D = n0 + f (n0 the
// nearest integer) it is evaluated as (-1)^(n-n0+1) sin(pi f) cot(pi (m - f)
// / 2048) / 2048, m = n - n0: the angle of the cotangent is a table angle
// minus a small one, so no cancellation loses its digits near the peak, and
// a filter costs three scalar sines and cosines and one division per tap.
// Built with AVX2 and FMA on x86-64 only; call only where the vector kernels
// are in use (vector_path.h).
#ifndef KESTRIVOX_ARRAY_DELAY_KERNEL_H
#define KESTRIVOX_ARRAY_DELAY_KERNEL_H

namespace kestrivox::array::detail {

// Delays of at most this many samples in magnitude keep their fraction in
// a double's digits; larger ones (or non-finite ones) are left to the
// transforms.
inline constexpr double DelayKernelLimit = 0x1p40;

// taps[t] = h[(t - 512) mod 2048] for t = 0 .. 1023, h as above for a
// delay of `delaySamples` (|delaySamples| <= DelayKernelLimit). The first call
// builds the kernel's tables once (filter design at construction makes it).
// [no allocation]
void DelayKernelTaps(double* taps, double delaySamples);

}  // namespace kestrivox::array::detail

#endif  // KESTRIVOX_ARRAY_DELAY_KERNEL_H
