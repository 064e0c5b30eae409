// Bit-reversal permutations driven by the quarter-length table: each entry
// names an even place e below M/2 and moves e, e + 1, e + M/2, e + M/2 + 1 at once,
// because rev(e + M/2) = rev(e) + 1 and rev(e + 1) = rev(e) + M/2.
#include <utility>

#include "fft/transform_stages.h"

namespace kestrivox::fft {

namespace {

struct Complex2 {
    double re, im;
};

}  // namespace

void BitReverseCopy(const double* src, double* dst, int32_t M, const int32_t* table) {
    const auto* __restrict s = reinterpret_cast<const Complex2*>(src);
    auto* __restrict d = reinterpret_cast<Complex2*>(dst);
    const int32_t half = M / 2;
    int32_t i = 0;
    for (; table[i] >= 2; i += 2) {
        const int32_t e = table[i] >> 1;
        const int32_t f = table[i + 1] >> 1;
        d[f] = s[e];
        d[f + 1] = s[e + half];
        d[f + half] = s[e + 1];
        d[f + half + 1] = s[e + half + 1];
        d[e] = s[f];
        d[e + 1] = s[f + half];
        d[e + half] = s[f + 1];
        d[e + half + 1] = s[f + half + 1];
    }
    // Fixed points, starting with the 0 that ends the pairs (place 0).
    do {
        const int32_t e = table[i] >> 1;
        d[e] = s[e];
        d[e + 1] = s[e + half];
        d[e + half] = s[e + 1];
        d[e + half + 1] = s[e + half + 1];
        ++i;
    } while (table[i] >= 2);
}

void BitReverseInPlace(double* data, int32_t M, const int32_t* table) {
    if (M < 4) return;
    auto* d = reinterpret_cast<Complex2*>(data);
    const int32_t half = M / 2;
    int32_t i = 0;
    for (; table[i] >= 2; i += 2) {
        const int32_t e = table[i] >> 1;
        const int32_t f = table[i + 1] >> 1;
        std::swap(d[e], d[f]);
        std::swap(d[e + 1], d[f + half]);
        std::swap(d[e + half], d[f + 1]);
        std::swap(d[e + half + 1], d[f + half + 1]);
    }
    do {
        const int32_t e = table[i] >> 1;
        std::swap(d[e + 1], d[e + half]);
        ++i;
    } while (table[i] >= 2);
}

}  // namespace kestrivox::fft
