// Reference spectrum in long double for the accuracy report: an iterative
// radix-2 complex FFT whose twiddles come straight from cosl/sinl, so its own
// error (about 1e-19 relative) is far below that of any double transform.
#ifndef KESTRIVOX_REFERENCE_LONG_DOUBLE_FFT_H
#define KESTRIVOX_REFERENCE_LONG_DOUBLE_FFT_H

#include <complex>
#include <vector>

namespace kestrivox::reference {

// X[k] = sum_n x[n] e^(-2 pi i k n / N) for k = 0 .. N/2; N = x.size() a power of two.
std::vector<std::complex<long double>> LongDoubleRealSpectrum(const std::vector<double>& x);

}  // namespace kestrivox::reference

#endif  // KESTRIVOX_REFERENCE_LONG_DOUBLE_FFT_H
