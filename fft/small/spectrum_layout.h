// Where the straight-line real kernels find and put a spectrum: in the
// edge-first layout R0, R(N/2), R1, I1, ... they were written for, or directly
// in the packed layout R0, R1, I1, ..., R(N/2) of the engine's interface, so
// that no move of the whole array follows the forward kernel or precedes the
// inverse one. Used only inside the small-order kernels (after
// small/complex_vectors.h).
#ifndef KESTRIVOX_FFT_SMALL_SPECTRUM_LAYOUT_H
#define KESTRIVOX_FFT_SMALL_SPECTRUM_LAYOUT_H

#include "fft/small/complex_vectors.h"

namespace kestrivox::fft {

enum class SpectrumLayout { EdgeFirst, Packed };

// Place, in a spectrum of n doubles, of what the edge-first layout holds at e:
// packed, the Nyquist value (e = 1) goes last and every bin one place down.
template <SpectrumLayout L>
constexpr int Place(int n, int e) {
    if constexpr (L == SpectrumLayout::EdgeFirst) {
        return e;
    } else {
        return e == 0 ? 0 : (e == 1 ? n - 1 : e - 1);
    }
}

// The spectrum of N doubles a vector kernel computes: the two edge values and
// bins 1 .. N/2 - 1 as (re, im) vectors, stored together by Store once the
// kernel has read all its input.
//
// Packed, bin k starts at the odd place 2k - 1. Every store still covers a
// whole, 16-byte-aligned pair of places (I(j), R(j+1)), made of two
// neighbouring bins: a later load of that pair, as the next in-place
// transform makes, is then served from one store instead of waiting for two.
template <int N, SpectrumLayout L>
struct SpectrumWriter {
    static constexpr int kBins = N / 2;
    double r0 = 0.0;
    double nyquist = 0.0;
    V2 bin[kBins];  // bin[0] unused

    [[gnu::always_inline]] void R0(double v) { r0 = v; }
    [[gnu::always_inline]] void Nyquist(double v) { nyquist = v; }
    [[gnu::always_inline]] void Bin(int k, V2 v) { bin[k] = v; }

    [[gnu::always_inline]] void Store(double* dst) const {
        if constexpr (L == SpectrumLayout::EdgeFirst) {
            dst[0] = r0;
            dst[1] = nyquist;
#pragma GCC unroll 16
            for (int k = 1; k < kBins; ++k) Store2(dst + 2 * k, bin[k]);
        } else {
            Store2(dst, V2{r0, bin[1][0]});
#pragma GCC unroll 16
            for (int k = 1; k + 1 < kBins; ++k) Store2(dst + 2 * k, HighLow(bin[k], bin[k + 1]));
            Store2(dst + N - 2, V2{bin[kBins - 1][1], nyquist});
        }
    }

    // (a.im, b.re)
    [[gnu::always_inline]] static V2 HighLow(V2 a, V2 b) { return V2{a[1], b[0]}; }
};

// The spectrum of N doubles a vector inverse kernel reads, all loaded when the
// reader is made (before the kernel stores anything, so src may be dst).
// Packed, the loads cover the aligned pairs of places, each the size and
// place of a store of the natural-order output that an in-place transform
// before may have left, and the bins are put together from neighbouring pairs.
template <int N, SpectrumLayout L>
struct SpectrumReader {
    static constexpr int kPairs = N / 2;
    V2 pair[kPairs];

    [[gnu::always_inline]] explicit SpectrumReader(const double* src) {
#pragma GCC unroll 16
        for (int j = 0; j < kPairs; ++j) {
            V2 v = Load2(src + 2 * j);
#if defined(__SSE2__)
            // Left to itself the compiler reads each bin with one load at its odd
            // place, which straddles two earlier stores; the empty statement keeps
            // the pair loaded as it is.
            if constexpr (L == SpectrumLayout::Packed) asm("" : "+x"(v));
#endif
            pair[j] = v;
        }
    }

    [[gnu::always_inline]] double R0() const { return pair[0][0]; }
    [[gnu::always_inline]] double Nyquist() const {
        if constexpr (L == SpectrumLayout::EdgeFirst) return pair[0][1];
        return pair[kPairs - 1][1];
    }
    // Bin k = 1 .. N/2 - 1 as (Rk, Ik).
    [[gnu::always_inline]] V2 Bin(int k) const {
        if constexpr (L == SpectrumLayout::EdgeFirst) return pair[k];
        return V2{pair[k - 1][1], pair[k][0]};
    }
};

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_SMALL_SPECTRUM_LAYOUT_H
