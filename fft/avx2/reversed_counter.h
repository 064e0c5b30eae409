// Internal: a bit-reversed counter, for walking the values of a bit reversal
// in the order of their reversed indices without a table.
#ifndef KESTRIVOX_FFT_AVX2_REVERSED_COUNTER_H
#define KESTRIVOX_FFT_AVX2_REVERSED_COUNTER_H

#include <cstdint>

namespace kestrivox::fft {

// rev(q) to rev(q + 1), where `top` is the highest bit of the reversed width:
// the carry of the increment runs from the top bit down.
inline void AdvanceReversed(int64_t& rev, int64_t top) {
    int64_t bit = top;
    while (bit != 0 && (rev & bit) != 0) {
        rev ^= bit;
        bit >>= 1;
    }
    rev |= bit;
}

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_AVX2_REVERSED_COUNTER_H
