// Table builders. Only BuildQuarterSine evaluates sine and cosine; every other
// table reads the quarter-wave table through the quadrant rule.
#include "fft/tables.h"

#include <algorithm>
#include <cmath>

#include "fft/transform_stages.h"

namespace kestrivox::fft {

namespace {

// Split order a by complex order m, for m = 11 to 30 (m = 27 .. 30 give 9 as well).
constexpr int32_t kLevelSplit[] = {0, 4, 5, 6, 7, 7, 8, 9, 9, 9, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9};

std::uint8_t* End64(const void* end) { return AlignUp64(const_cast<void*>(end)); }

// Radix-2 join table for 2048 values: the pairs of 2 pi i / 2048, i = 0 .. 511.
std::uint8_t* BuildRadix2Combine(const double* S, int32_t b, double* dst) {
    constexpr int32_t kCombineOrder = 11;
    constexpr int32_t kEntries = (1 << kCombineOrder) / 4;
    for (int32_t i = 0; i < kEntries; ++i) QuadrantPair(S, b, kCombineOrder, i, dst + 2 * i);
    return End64(dst + 2 * kEntries);
}

// Inside of a 2048-point complex size: radix-4 table for 1024 and the join table.
std::uint8_t* BuildTwoHalves(RealFftSpec* spec, const double* S, int32_t b, std::uint8_t* dst) {
    auto* r4 = reinterpret_cast<double*>(dst);
    spec->radix4Twiddles = r4;
    auto* combine = reinterpret_cast<double*>(BuildRadix4Twiddles(10, S, b, r4));
    spec->radix2Combine = combine;
    return BuildRadix2Combine(S, b, combine);
}

// (cos, -sin) pairs of 2 pi t / N for the 512 fine t, then of 2 pi 512 u / N for the coarse u.
std::uint8_t* BuildTwoLevel(int32_t order, const double* S, int32_t b, double* dst) {
    const int64_t coarse = (int64_t{1} << order) / 2048;
    for (int64_t t = 0; t < kTwoLevelFineEntries; ++t) QuadrantPair(S, b, order, t, dst + 2 * t);
    double* c = dst + 2 * kTwoLevelFineEntries;
    for (int64_t u = 0; u < coarse; ++u) QuadrantPair(S, b, order, u * kTwoLevelFineEntries, c + 2 * u);
    return End64(c + 2 * coarse);
}

}  // namespace

int32_t LevelSplit(int32_t m) { return m < 11 ? 0 : kLevelSplit[m - 11]; }

// Each value is the sine correctly rounded, as the built-in table's are (in
// double, the argument's rounding alone moved a fifth of the values by a unit
// in the last place, up to 1.8 units, and cost the transforms from order 11 up
// 1-6 % of their accuracy). Angles and sines are taken in long double (64
// significant bits on x86) and rounded to double once. The angle k h is
// (base + j) h, and its sine and cosine come by the sum rule from those of
// base h (one sine and cosine per kFineAngles values) and of j h (kFineAngles
// of each, once), since a long-double sine costs about six double ones.
std::uint8_t* BuildQuarterSine(int32_t order, double* dst) {
    const int64_t n = int64_t{1} << order;
    const int64_t eighth = n / 8;
    const long double h = 6.283185307179586476925286766559L / static_cast<long double>(n);  // exact division
    constexpr int32_t kFineAngles = 256;
    long double fineSin[kFineAngles], fineCos[kFineAngles];
    for (int32_t j = 0; j < kFineAngles; ++j) {
        fineSin[j] = std::sin(static_cast<long double>(j) * h);
        fineCos[j] = std::cos(static_cast<long double>(j) * h);
    }
    // The sine for the first octant, the cosine of the complement for the second.
    for (int64_t base = 0; base <= eighth; base += kFineAngles) {
        const long double a = static_cast<long double>(base) * h;
        const long double sa = std::sin(a), ca = std::cos(a);
        const int64_t count = std::min<int64_t>(kFineAngles, eighth + 1 - base);
        for (int64_t j = 0; j < count; ++j) {
            const int64_t k = base + j;
            dst[k] = static_cast<double>(sa * fineCos[j] + ca * fineSin[j]);
            if (k < eighth) dst[n / 4 - k] = static_cast<double>(ca * fineCos[j] - sa * fineSin[j]);
        }
    }
    return End64(dst + n / 4 + 1);
}

std::uint8_t* BuildBitReversal(int32_t m, int32_t* dst) {
    if (m < 2) return End64(dst);
    const int32_t quarter = (1 << m) / 4;
    int32_t front = 0;
    int32_t back = quarter - 1;
    int32_t j = 0;  // i reversed over m - 2 bits, advanced by the reversed-carry increment
    for (int32_t i = 1; i < quarter; ++i) {
        int32_t h = (1 << m) / 8;
        while (h != 0 && h <= j) {
            j -= h;
            h >>= 1;
        }
        j += h;
        if (i < j) {
            dst[front++] = 4 * i;
            dst[front++] = 4 * j;
        } else if (i == j) {
            dst[back--] = 4 * i;
        }
    }
    dst[front] = 0;
    dst[quarter] = 0;
    return End64(dst + quarter + 1);
}

std::uint8_t* BuildRadix4Twiddles(int32_t m, const double* S, int32_t b, double* dst) {
    const int64_t quarter = (int64_t{1} << m) / 4;
    for (int64_t i = 0; i <= quarter; ++i) {
        double* e = dst + 6 * i;
        QuadrantPair(S, b, m, i, e);
        QuadrantPair(S, b, m, 2 * i, e + 2);
        QuadrantPair(S, b, m, 3 * i, e + 4);
    }
    return End64(dst + 6 * (quarter + 1));
}

std::uint8_t* BuildForwardSplit(int32_t order, const double* S, int32_t b, double* dst) {
    if (order >= kTwoLevelSplitOrder) return BuildTwoLevel(order, S, b, dst);
    const int64_t quarter = (int64_t{1} << order) / 4;
    const int32_t shift = b - order;
    for (int64_t k = 0; k < quarter; ++k) {
        dst[2 * k] = 0.5 * S[(quarter - k) << shift];
        dst[2 * k + 1] = 0.5 - 0.5 * S[k << shift];
    }
    return End64(dst + 2 * quarter);
}

std::uint8_t* BuildInverseMerge(int32_t order, const double* S, int32_t b, double* dst) {
    if (order >= kTwoLevelSplitOrder) return BuildTwoLevel(order, S, b, dst);
    const int64_t quarter = (int64_t{1} << order) / 4;
    for (int64_t k = 0; k < quarter; ++k) QuadrantPair(S, b, order, k, dst + 2 * k);
    return End64(dst + 2 * quarter);
}

std::uint8_t* BuildLargeTables(RealFftSpec* spec, int32_t m, const double* S, int32_t b, std::uint8_t* dst,
                               std::uint8_t* scratch) {
    std::uint8_t* next = BuildBitReversal(m, reinterpret_cast<int32_t*>(dst));
    if (LevelSplit(m) != 0) return BuildLevel(spec, m, S, b, 0, next, scratch);
    spec->workSize = 0;
    return BuildTwoHalves(spec, S, b, next);
}

std::uint8_t* BuildLevel(RealFftSpec* spec, int32_t m, const double* S, int32_t b, int32_t g, std::uint8_t* dst,
                         std::uint8_t* scratch) {
    const int32_t a = LevelSplit(m);
    const int32_t r = m - a;
    const int32_t rowLength = 1 << a;  // L: values per column
    const int32_t columns = 1 << r;    // R

    // The inside first, so the deepest tables come first in the block.
    std::uint8_t* next;
    if (r <= 10) {
        spec->radix4Twiddles = reinterpret_cast<double*>(dst);
        next = BuildRadix4Twiddles(r, S, b, reinterpret_cast<double*>(dst));
        spec->workSize = 0;
    } else if (LevelSplit(r) != 0) {
        next = BuildLevel(spec, r, S, b, g + 1, dst, scratch);
    } else {
        next = BuildTwoHalves(spec, S, b, dst);
        spec->workSize = 0;
    }

    spec->levelRadix4[g] = reinterpret_cast<double*>(next);
    next = BuildRadix4Twiddles(a, S, b, reinterpret_cast<double*>(next));

    // Four rows of L complex values, then the bit-reversal table for L.
    auto* out = reinterpret_cast<double*>(next);  // advances to the table's end, 16M bytes on
    spec->levelTwiddles[g] = out;
    auto* rows = reinterpret_cast<double*>(scratch);
    auto* rowReversal = reinterpret_cast<int32_t*>(scratch + 64 * int64_t{rowLength});
    BuildBitReversal(a, rowReversal);
    for (int32_t j0 = 0; j0 < columns; j0 += 4) {
        for (int32_t i = 0; i < 4; ++i) {
            double* row = rows + 2 * int64_t{rowLength} * i;
            for (int32_t t = 0; t < rowLength; ++t) QuadrantPair(S, b, m, int64_t{j0 + i} * t, row + 2 * t);
            BitReverseInPlace(row, rowLength, rowReversal);
        }
        // Interleave the four columns row by row: the order the gather reads them.
        for (int32_t t = 0; t < rowLength; ++t) {
            for (int32_t i = 0; i < 4; ++i) {
                const double* src = rows + 2 * (int64_t{rowLength} * i + t);
                out[0] = src[0];
                out[1] = src[1];
                out += 2;
            }
        }
    }
    if (spec->workSize < 64 * rowLength) spec->workSize = 64 * rowLength;
    return reinterpret_cast<std::uint8_t*>(out);
}

// ---- reservations -------------------------------------------------------------

namespace {

int64_t LevelBytes(int32_t m);

int64_t InnerBytes(int32_t r) { return r <= 10 ? 16 * (int64_t{1} << r) + 64 : LevelBytes(r); }

int64_t LevelBytes(int32_t m) {
    const int64_t total = int64_t{1} << m;
    if (m == 11) return 4 * total + 16448;
    const int32_t a = LevelSplit(m);
    return InnerBytes(m - a) + 16 * total + 16 * (int64_t{1} << a) + 64;
}

}  // namespace

int64_t SpecBlockBytes(int32_t order) {
    if (order <= 5) return 160 + kRecordExtraBytes;
    const int64_t n = int64_t{1} << order;
    const int64_t half = n / 2;
    const int64_t splitBytes = order <= 17 ? 8 * n : 16384 + n / 64;
    int64_t complexBytes = 0;
    if (order >= 7 && order <= 11) complexBytes = 17 * half + 128;
    if (order >= 12) complexBytes = (half + 64) + LevelBytes(order - 1);
    return 192 + splitBytes + complexBytes + kRecordExtraBytes;
}

int64_t CreationScratchBytes(int32_t order) {
    if (order <= 10) return 0;
    int64_t bytes = 2 * (int64_t{1} << order) + 128;
    for (int32_t m = order - 1; LevelSplit(m) != 0; m -= LevelSplit(m)) {
        const int64_t l = int64_t{1} << LevelSplit(m);
        bytes += ((l + 67) & ~int64_t{63}) + 64 * l;
    }
    return bytes;
}

int64_t WorkAreaBytes(int32_t order) {
    int64_t largest = 0;
    if (order >= 12) {
        for (int32_t m = order - 1; LevelSplit(m) != 0; m -= LevelSplit(m)) {
            const int64_t l = int64_t{1} << LevelSplit(m);
            if (l > largest) largest = l;
        }
    }
    return 64 * largest;
}

}  // namespace kestrivox::fft
