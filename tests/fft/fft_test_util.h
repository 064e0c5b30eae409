// Shared helpers of the engine's tests: random inputs, error measures, the
// FFTW and long-double references in the packed layout, and a counter of the
// heap calls the engine makes (malloc and free are wrapped at link time).
#ifndef KESTRIVOX_TESTS_FFT_FFT_TEST_UTIL_H
#define KESTRIVOX_TESTS_FFT_FFT_TEST_UTIL_H

#include <cstdint>
#include <string>
#include <vector>

#include "fft/real_fft.h"
#include "reference/long_double_fft.h"

namespace kestrivox::fft::test {

constexpr int32_t kFlags[] = {ForwardByN, InverseByN, BothBySqrtN, NoScaling};
std::string FlagName(int32_t flag);

// Relative rms distance to FFTW allowed at an order. Each side's own error
// against the exact result grows slowly with the order (about 2.3e-16 at order
// 11, 3e-16 at order 18, for both); their distance stays below 3e-16 plus
// 2.5e-17 per unit of order, which still catches one slightly wrong twiddle in
// a single butterfly (see SpecPerturbation).
inline double FftwDistanceBound(int32_t order) { return 3.0e-16 + 2.5e-17 * order; }

std::vector<double> RandomDoubles(int64_t count, uint64_t seed);

// sqrt(sum (got - want)^2 / sum want^2)
double RelativeRms(const double* got, const double* want, int64_t count);
double RelativeRms(const std::vector<double>& got, const std::vector<double>& want);
double RelativeRmsLong(const std::vector<double>& got, const std::vector<long double>& want);

// Packed spectrum of x by FFTW's r2c (unscaled), and the real sequence by c2r of a packed spectrum.
std::vector<double> FftwForwardPacked(const std::vector<double>& x);
std::vector<double> FftwInversePacked(const std::vector<double>& packed);

// The long-double references in the packed layout (reference/long_double_fft.h): straight O(N^2)
// DFTs with exact-argument twiddles, and the same definitions through a radix-2 complex FFT in long
// double for sizes where the sums are too slow.
using reference::LongDoubleDftForwardPacked;
using reference::LongDoubleDftInversePacked;
using reference::LongDoubleForwardPacked;
using reference::LongDoubleInversePacked;

// Multiplies every value by factor (the scaling a spec applies).
std::vector<double> Scaled(std::vector<double> v, double factor);

// Owns a spec for the scope of a test.
class SpecHolder {
public:
    SpecHolder(int32_t order, int32_t flag);
    ~SpecHolder();
    SpecHolder(const SpecHolder&) = delete;
    SpecHolder& operator=(const SpecHolder&) = delete;
    RealFftSpec* get() const { return spec_; }
    FftStatus status() const { return status_; }
    // A caller's work buffer of the reported size (empty when none is needed).
    void* work() { return work_.empty() ? nullptr : work_.data(); }

private:
    RealFftSpec* spec_ = nullptr;
    FftStatus status_ = FftOk;
    std::vector<uint8_t> work_;
};

// Heap calls that pass through malloc/free while armed; the next `failAfter`
// mallocs succeed and the one after fails (negative: none fails).
struct HeapCounter {
    static void Arm(int64_t failAfter = -1);
    static void Disarm();
    static int64_t Mallocs();
    static int64_t Frees();
    static int64_t LastMallocSize();
};

// Scoped arming of the counter.
class CountHeapCalls {
public:
    explicit CountHeapCalls(int64_t failAfter = -1) { HeapCounter::Arm(failAfter); }
    ~CountHeapCalls() { HeapCounter::Disarm(); }
    CountHeapCalls(const CountHeapCalls&) = delete;
    CountHeapCalls& operator=(const CountHeapCalls&) = delete;
};

bool Is32Bit();

// Byte size of each table a spec points to, from its order (0 for a null pointer).
struct TableExtent {
    const char* name;
    const void* start;
    int64_t bytes;
};
// The tables of a spec in the order they must appear in its block.
std::vector<TableExtent> ExpectedTableOrder(const RealFftSpec* spec);

}  // namespace kestrivox::fft::test

#endif  // KESTRIVOX_TESTS_FFT_FFT_TEST_UTIL_H
