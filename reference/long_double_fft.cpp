#include "reference/long_double_fft.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace kestrivox::reference {

std::vector<std::complex<long double>> LongDoubleRealSpectrum(const std::vector<double>& x) {
  using Complex = std::complex<long double>;
  const size_t n = x.size();
  std::vector<Complex> a(n);
  for (size_t i = 0; i < n; ++i) a[i] = Complex(x[i], 0.0L);

  // Bit-reversed order, then decimation in time over spans 2, 4, ..., N.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  const long double pi = 3.141592653589793238462643383279502884L;
  std::vector<Complex> twiddle(n / 2);  // W^k = e^(-2 pi i k / N)
  for (size_t k = 0; k < n / 2; ++k) {
    const long double angle = 2.0L * pi * static_cast<long double>(k) / static_cast<long double>(n);
    twiddle[k] = Complex(std::cos(angle), -std::sin(angle));
  }
  for (size_t span = 2; span <= n; span <<= 1) {
    const size_t half = span / 2;
    const size_t stride = n / span;
    for (size_t start = 0; start < n; start += span) {
      for (size_t k = 0; k < half; ++k) {
        // (a, b) -> (a + W b, a - W b) with W = e^(-2 pi i k / span)
        const Complex t = twiddle[k * stride] * a[start + k + half];
        a[start + k + half] = a[start + k] - t;
        a[start + k] += t;
      }
    }
  }
  a.resize(n / 2 + 1);
  return a;
}

}  // namespace kestrivox::reference
