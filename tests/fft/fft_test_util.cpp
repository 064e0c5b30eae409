/*
 * Gives the FFT tests heap accounting, an expected table layout, reference transforms and error
 * measures. Heap calls pass through wrappers that share a few global counters with HeapCounter, so
 * a test arms them, runs the call under test and then reads the counts. The layout is worked out
 * from the spec's order alone and paired with the pointers found in the spec, which lets a test
 * compare the two. Reference results come from FFTW, unscaled and rearranged into the packed real
 * format. SpecHolder ties a spec to a scope, so it is released even when a fatal assertion leaves
 * the test early.
 */
#include "tests/fft/fft_test_util.h"

#include <fftw3.h>

#include <cmath>
#include <cstdlib>
#include <random>

// malloc and free of the whole test binary (the engine included) are linked to
// these wrappers; they count only while a test has armed them.
namespace {
bool gArmed = false;
int64_t gMallocs = 0;
int64_t gFrees = 0;
// Number of armed mallocs still to succeed before one fails; -1 means that no failure is pending.
int64_t gFailAfter = -1;
int64_t gLastSize = 0;
}  // namespace

extern "C" {
// The linker's wrap option sends references to malloc to __wrap_malloc and resolves __real_malloc
// to the true function. The names must match exactly, hence the C linkage.
void* __real_malloc(size_t size);
void __real_free(void* p);

void* __wrap_malloc(size_t size) {
    if (gArmed) {
        ++gMallocs;
        gLastSize = static_cast<int64_t>(size);
        // The failure happens once. With a start value of 1 the first call succeeds and lowers it
        // to 0, the second returns null and sets -1, and later calls succeed again. Count and size
        // are recorded beforehand, so the failed request is included.
        if (gFailAfter == 0) {
            gFailAfter = -1;
            return nullptr;
        }
        if (gFailAfter > 0) --gFailAfter;
    }
    return __real_malloc(size);
}

void __wrap_free(void* p) {
    // Freeing null releases nothing and is not counted, which keeps frees comparable with mallocs.
    if (gArmed && p != nullptr) ++gFrees;
    __real_free(p);
}
}

namespace kestrivox::fft::test {

void HeapCounter::Arm(int64_t failAfter) {
    gMallocs = 0;
    gFrees = 0;
    gFailAfter = failAfter;
    gArmed = true;
}
// The counts are left in place, so they can still be read after disarming; a pending failure is
// dropped.
void HeapCounter::Disarm() {
    gArmed = false;
    gFailAfter = -1;
}
int64_t HeapCounter::Mallocs() { return gMallocs; }
int64_t HeapCounter::Frees() { return gFrees; }
// Arm does not reset this value, so it is meaningful only after a malloc in the current armed
// stretch.
int64_t HeapCounter::LastMallocSize() { return gLastSize; }

namespace {
// First factor order of the recursion level of complex order m (0: none).
int32_t SplitOf(int32_t m) {
    static const int32_t kSplit[] = {0, 4, 5, 6, 7, 7, 8, 9, 9, 9, 8, 8, 9, 9, 9, 9};
    // The table starts at m = 11, so m = 17 reads entry 6 and gives 8. Any m outside 11 to 26 has
    // no level.
    return (m < 11 || m > 26) ? 0 : kSplit[m - 11];
}
int64_t Radix4Bytes(int64_t size) { return (size / 4 + 1) * 48; }
}  // namespace

// The order of the entries is the order in the block, which CheckPlacement relies on when it walks
// from one table to the next. The extents point into the spec and must not outlive it.
std::vector<TableExtent> ExpectedTableOrder(const RealFftSpec* spec) {
    std::vector<TableExtent> out;
    const int32_t order = spec->order;
    if (order <= 5) return out;
    const int64_t n = int64_t{1} << order;
    const int64_t half = n / 2;
    if (order >= 7) out.push_back({"bitReversal", spec->bitReversal, (half / 4 + 1) * 4});
    if (order >= 7 && order <= 11) out.push_back({"radix4Twiddles", spec->radix4Twiddles, Radix4Bytes(half)});
    if (order >= 12) {
        // Levels from the outermost inwards, then listed deepest first.
        std::vector<std::pair<int32_t, int32_t>> levels;  // (m, a)
        int32_t m = order - 1;
        // Each pass takes at least 4 off m, so the loop ends. Order 22 starts at m = 21 and
        // records (21, 8) and (13, 5), leaving m = 8 for the innermost transform.
        while (SplitOf(m) != 0) {
            levels.emplace_back(m, SplitOf(m));
            m -= SplitOf(m);
        }
        if (m == 11) {
            out.push_back({"radix4Twiddles", spec->radix4Twiddles, Radix4Bytes(1024)});
            out.push_back({"radix2Combine", spec->radix2Combine, 512 * 16});
        } else {
            out.push_back({"radix4Twiddles", spec->radix4Twiddles, Radix4Bytes(int64_t{1} << m)});
        }
        // Testing before decrementing lets the unsigned index run down to 0 and stop. Slot 0 of
        // the spec is the outermost level, so order 22 lists slot 1 first.
        for (size_t g = levels.size(); g-- > 0;) {
            out.push_back({"levelRadix4", spec->levelRadix4[g], Radix4Bytes(int64_t{1} << levels[g].second)});
            out.push_back({"levelTwiddles", spec->levelTwiddles[g], 16 * (int64_t{1} << levels[g].first)});
        }
    }
    // From order 18 the split tables are stored in a reduced form: (512 + 128) * 16 = 10240 bytes
    // there, against 524288 at order 17.
    const int64_t splitBytes = order >= 18 ? (512 + n / 2048) * 16 : (n / 4) * 16;
    out.push_back({"forwardSplit", spec->forwardSplit, splitBytes});
    out.push_back({"inverseMerge", spec->inverseMerge, splitBytes});
    return out;
}

bool Is32Bit() { return sizeof(void*) == 4; }

std::string FlagName(int32_t flag) {
    switch (flag) {
        case ForwardByN: return "ForwardByN";
        case InverseByN: return "InverseByN";
        case BothBySqrtN: return "BothBySqrtN";
        case NoScaling: return "NoScaling";
        default: return "flag" + std::to_string(flag);
    }
}

std::vector<double> RandomDoubles(int64_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(static_cast<size_t>(count));
    for (double& x : v) x = dist(rng);
    return v;
}

// The element count cancels in the quotient, so the plain sums suffice: want {3, 4} and got {3,
// 4.5} give sqrt(0.25 / 25) = 0.1. For an all-zero reference the absolute error is returned
// instead of dividing by zero.
double RelativeRms(const double* got, const double* want, int64_t count) {
    long double err = 0.0L, ref = 0.0L;
    for (int64_t i = 0; i < count; ++i) {
        const long double d = static_cast<long double>(got[i]) - want[i];
        err += d * d;
        ref += static_cast<long double>(want[i]) * want[i];
    }
    if (ref == 0.0L) return static_cast<double>(std::sqrt(err));
    return static_cast<double>(std::sqrt(err / ref));
}

double RelativeRms(const std::vector<double>& got, const std::vector<double>& want) {
    return RelativeRms(got.data(), want.data(), static_cast<int64_t>(want.size()));
}

// The reference keeps its extra precision throughout. It needs at least one nonzero value, as the
// quotient is taken directly.
double RelativeRmsLong(const std::vector<double>& got, const std::vector<long double>& want) {
    long double err = 0.0L, ref = 0.0L;
    for (size_t i = 0; i < want.size(); ++i) {
        const long double d = static_cast<long double>(got[i]) - want[i];
        err += d * d;
        ref += want[i] * want[i];
    }
    return static_cast<double>(std::sqrt(err / ref));
}

std::vector<double> FftwForwardPacked(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<double> out(x.size());
    if (n == 1) {
        out[0] = x[0];
        return out;
    }
    double* in = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* spec = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, spec, FFTW_ESTIMATE);
    // The input is filled after planning, since FFTW planning may overwrite the arrays under flags
    // other than FFTW_ESTIMATE.
    for (int i = 0; i < n; ++i) in[i] = x[static_cast<size_t>(i)];
    fftw_execute(plan);
    out[0] = spec[0][0];
    for (int k = 1; k < n / 2; ++k) {
        out[static_cast<size_t>(2 * k - 1)] = spec[k][0];
        out[static_cast<size_t>(2 * k)] = spec[k][1];
    }
    out[static_cast<size_t>(n - 1)] = spec[n / 2][0];
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(spec);
    return out;
}

// Undoes the packing but not the scale: a forward and inverse pass together return n times the
// input.
std::vector<double> FftwInversePacked(const std::vector<double>& packed) {
    const int n = static_cast<int>(packed.size());
    std::vector<double> out(packed.size());
    if (n == 1) {
        out[0] = packed[0];
        return out;
    }
    fftw_complex* spec = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    double* real = fftw_alloc_real(static_cast<size_t>(n));
    fftw_plan plan = fftw_plan_dft_c2r_1d(n, spec, real, FFTW_ESTIMATE);
    spec[0][0] = packed[0];
    // The packed form has no slot for this value, and the fresh buffer is uninitialised, so it
    // must be set here.
    spec[0][1] = 0.0;
    for (int k = 1; k < n / 2; ++k) {
        spec[k][0] = packed[static_cast<size_t>(2 * k - 1)];
        spec[k][1] = packed[static_cast<size_t>(2 * k)];
    }
    spec[n / 2][0] = packed[static_cast<size_t>(n - 1)];
    spec[n / 2][1] = 0.0;
    fftw_execute(plan);
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = real[i];
    fftw_destroy_plan(plan);
    fftw_free(real);
    fftw_free(spec);
    return out;
}

std::vector<double> Scaled(std::vector<double> v, double factor) {
    for (double& x : v) x *= factor;
    return v;
}

SpecHolder::SpecHolder(int32_t order, int32_t flag) {
    status_ = RealFftInitAlloc(&spec_, order, flag, 0);
    if (status_ != FftOk) {
        // Clearing the pointer makes the destructor skip the release after a failed creation.
        spec_ = nullptr;
        return;
    }
    int32_t bytes = 0;
    RealFftGetBufSize(spec_, &bytes);
    // Through order 12 the size is 0 and work_ stays empty.
    work_.assign(static_cast<size_t>(bytes), 0);
}

SpecHolder::~SpecHolder() {
    if (spec_ != nullptr) RealFftFree(spec_);
}

}  // namespace kestrivox::fft::test
