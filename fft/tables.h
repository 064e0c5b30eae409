// Internal: the tables a RealFftSpec carries and the builders that fill them.
// Every twiddle comes from one quarter-wave sine table S_b (S_b[k] = sin(2 pi k / 2^b),
// k = 0 .. 2^b / 4) by the quadrant rule, so mirrored twiddles are exact copies.
#ifndef KESTRIVOX_FFT_TABLES_H
#define KESTRIVOX_FFT_TABLES_H

#include <cstddef>
#include <cstdint>

#include "fft/real_fft.h"

namespace kestrivox::fft {

// Built-in table: base 10, 257 values, serving orders 6 to 10.
inline constexpr int32_t kBuiltinSineBase = 10;
inline constexpr int32_t kBuiltinSineEntries = 257;
extern const double kBuiltinQuarterSine[kBuiltinSineEntries];

// From this order the split and merge tables take the two-level (fine x coarse) form.
inline constexpr int32_t kTwoLevelSplitOrder = 18;
inline constexpr int32_t kTwoLevelFineEntries = 512;

// Bytes of the record before the first table. On i386 this is the fixed 96;
// 64-bit pointers make the record longer and every reservation grows with it.
inline constexpr int64_t kDesignRecordBytes = 96;
inline constexpr int64_t kRecordBytes = static_cast<int64_t>(sizeof(RealFftSpec));
inline constexpr int64_t kRecordExtraBytes = kRecordBytes - kDesignRecordBytes;

// Order a of the first factor that one recursion level splits off a complex
// size 2^m; 0 means 2^m (m = 11) is done as two 1024-point halves.
int32_t LevelSplit(int32_t m);

// First 64-byte boundary at or after p.
inline std::uint8_t* AlignUp64(void* p) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<std::uint8_t*>((v + 63u) & ~static_cast<std::uintptr_t>(63u));
}
inline int64_t RoundUp64(int64_t n) { return (n + 63) & ~int64_t{63}; }

// Quadrant rule: (cos t, -sin t) for t = 2 pi k / 2^m, 0 <= k < 2^m, read from S_b
// with stride d = 2^(b - m). Boundary values of k belong to the lower quadrant.
inline void QuadrantPair(const double* S, int32_t b, int32_t m, int64_t k, double* out) {
    const int64_t q = (int64_t{1} << m) / 4;
    const int32_t shift = b - m;  // index * d == index << shift
    if (k <= q) {
        out[0] = S[(q - k) << shift];
        out[1] = -S[k << shift];
    } else if (k <= 2 * q) {
        out[0] = -S[(k - q) << shift];
        out[1] = -S[(2 * q - k) << shift];
    } else if (k <= 3 * q) {
        out[0] = -S[(3 * q - k) << shift];
        out[1] = S[(k - 2 * q) << shift];
    } else {
        out[0] = S[(k - 3 * q) << shift];
        out[1] = S[(4 * q - k) << shift];
    }
}

// Each builder writes its table at dst and returns the first 64-byte boundary
// at or after the table's end, where the next table goes.

// S_order (order 11 or more) at dst; returns the scratch space after it.
std::uint8_t* BuildQuarterSine(int32_t order, double* dst);
// M/4 + 1 int32 entries for M = 2^m: pairs (4i, 4j), a 0, self-reversed 4i (largest first), a 0.
std::uint8_t* BuildBitReversal(int32_t m, int32_t* dst);
// M/4 + 1 entries of six doubles: W^i, W^2i, W^3i with W = e^(-2 pi i / 2^m).
std::uint8_t* BuildRadix4Twiddles(int32_t m, const double* S, int32_t b, double* dst);
// N/4 entries (0.5 cos, 0.5 - 0.5 sin) below order 18; the two-level form from there.
std::uint8_t* BuildForwardSplit(int32_t order, const double* S, int32_t b, double* dst);
// N/4 entries (cos, -sin) below order 18; the two-level form from there.
std::uint8_t* BuildInverseMerge(int32_t order, const double* S, int32_t b, double* dst);
// Orders 12 and above: bit-reversal table up to (not including) the split table.
std::uint8_t* BuildLargeTables(RealFftSpec* spec, int32_t m, const double* S, int32_t b, std::uint8_t* dst,
                               std::uint8_t* scratch);
// One recursion level at depth g for complex order m, with everything inside it built first.
std::uint8_t* BuildLevel(RealFftSpec* spec, int32_t m, const double* S, int32_t b, int32_t g, std::uint8_t* dst,
                         std::uint8_t* scratch);

// Byte sizes reserved for an order (see RealFftQuerySizes).
int64_t SpecBlockBytes(int32_t order);
int64_t CreationScratchBytes(int32_t order);
int64_t WorkAreaBytes(int32_t order);

}  // namespace kestrivox::fft

#endif  // KESTRIVOX_FFT_TABLES_H
