// Long-double references of the real transforms, for the engine's tests and
// the benchmarks' accuracy report. An iterative radix-2 complex FFT whose
// twiddles come straight from cosl/sinl of exact angles (its own error, about
// 1e-19 relative, is far below that of any double transform), and straight
// O(N^2) DFTs for the small sizes.
#ifndef KESTRIVOX_REFERENCE_LONG_DOUBLE_FFT_H
#define KESTRIVOX_REFERENCE_LONG_DOUBLE_FFT_H

#include <complex>
#include <vector>

namespace kestrivox::reference {

// In place: a[k] = sum_n a[n] e^(sign 2 pi i k n / N), unscaled; N = a.size() a power of two,
// sign -1 forward, +1 inverse.
void LongDoubleComplexFft(std::vector<std::complex<long double>>& a, int sign);

// X[k] = sum_n x[n] e^(-2 pi i k n / N) for k = 0 .. N/2; N = x.size() a power of two.
std::vector<std::complex<long double>> LongDoubleRealSpectrum(const std::vector<double>& x);

// The packed spectrum R(0), R(1), I(1), ..., R(N/2) of x (unscaled), and the
// N real values behind a packed spectrum (unscaled), through the FFT above.
std::vector<long double> LongDoubleForwardPacked(const std::vector<double>& x);
std::vector<long double> LongDoubleInversePacked(const std::vector<double>& packed);

// The same definitions as straight O(N^2) sums, every angle reduced exactly (k n mod N).
std::vector<long double> LongDoubleDftForwardPacked(const std::vector<double>& x);
std::vector<long double> LongDoubleDftInversePacked(const std::vector<double>& packed);

}  // namespace kestrivox::reference

#endif  // KESTRIVOX_REFERENCE_LONG_DOUBLE_FFT_H
