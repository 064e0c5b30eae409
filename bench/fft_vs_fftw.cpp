// Our real FFT side by side with FFTW in one process: forward and inverse, in
// place and out of place, at every order 0 to 22, then a table of times and
// ratios per direction and an accuracy report of both directions against a
// long-double FFT.
//
//   fft_vs_fftw [--quick] [--svg=FILE] [Google Benchmark flags]
//
// Each engine runs 5 turns of at least 0.1 s per case, one in each of 5 passes
// over all cases, each turn beside the other engine's and timed in samples of
// a few microseconds; the tables keep its fastest sample. --quick (or
// KESTRIVOX_BENCH_QUICK=1): a few orders, 3 passes of 10 ms turns, for CI. The
// program reports; it never fails because of a ratio.
//
// Both engines run unscaled (our NoScaling spec; FFTW never scales) on the
// same 64-byte-aligned buffers of N + 2 doubles (FFTW's in-place layout needs
// the two extra). FFTW plans with FFTW_MEASURE; its out-of-place c2r plans
// add FFTW_PRESERVE_INPUT, so that, like ours, it reads an unchanged spectrum
// on every call. In place, each call transforms the previous result: values
// grow without scaling (up to inf and NaN, which cost x86 nothing), but never
// decay into subnormals, which would.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_command_line.h"
#include "bench/fastest_runs.h"
#include "bench/fastest_sample.h"
#include "bench/format_time.h"
#include "bench/ratio_svg.h"
#include "fft/real_fft.h"
#include "reference/long_double_fft.h"

namespace {

using kestrivox::bench::FastestRun;
using kestrivox::bench::FastestRunReporter;
using kestrivox::bench::FormatNs;
using kestrivox::reference::LongDoubleInversePacked;
using kestrivox::reference::LongDoubleRealSpectrum;

constexpr int kMaxOrder = 22;
const std::vector<int> kQuickOrders = {0, 1, 2, 4, 5, 6, 7, 11, 12, 13, 16};
constexpr int kAccuracyMinOrder = 7, kAccuracyMaxOrder = 20;
const std::vector<int> kQuickAccuracyOrders = {7, 11, 13, 16};

enum class Direction { Forward, Inverse };
enum class Placement { OutOfPlace, InPlace };
enum class Engine { Ours, Fftw };

const char* Name(Direction d) { return d == Direction::Forward ? "Forward" : "Inverse"; }
const char* Name(Placement p) { return p == Placement::OutOfPlace ? "OutOfPlace" : "InPlace"; }
const char* Name(Engine e) { return e == Engine::Ours ? "Ours" : "FFTW"; }

struct CaseKey {
    int order;
    Direction direction;
    Placement placement;
    bool operator==(const CaseKey&) const = default;
};

// 64-byte-aligned doubles, released with the owner.
struct AlignedDoubles {
    explicit AlignedDoubles(size_t count)
        : p(static_cast<double*>(std::aligned_alloc(64, (count * sizeof(double) + 63) / 64 * 64))) {}
    ~AlignedDoubles() { std::free(p); }
    AlignedDoubles(const AlignedDoubles&) = delete;
    AlignedDoubles& operator=(const AlignedDoubles&) = delete;
    double* p;
};

void FillRandom(double* p, size_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (size_t i = 0; i < count; ++i) p[i] = dist(rng);
}

// Buffers, our spec and work buffer, and FFTW's plan for one case. Ours and
// FFTW's turn of a case run one after the other on the same instance; only
// the current case is kept, so order 22 does not hold every size at once.
class CaseResources {
public:
    explicit CaseResources(CaseKey key) : key_(key), n_(size_t{1} << key.order), src_(n_ + 2), dst_(n_ + 2) {
        ourStatus_ = RealFftInitAlloc(&spec_, key.order, NoScaling, 0);
        if (ourStatus_ == FftOk) {
            int32_t bytes = 0;
            ourStatus_ = RealFftGetBufSize(spec_, &bytes);
            if (bytes > 0) work_ = std::malloc(static_cast<size_t>(bytes));
        }
        double* in = src_.p;
        double* out = key.placement == Placement::InPlace ? src_.p : dst_.p;
        auto* cin = reinterpret_cast<fftw_complex*>(in);
        auto* cout = reinterpret_cast<fftw_complex*>(out);
        const int n = static_cast<int>(n_);
        if (key.direction == Direction::Forward) {
            plan_ = fftw_plan_dft_r2c_1d(n, in, cout, FFTW_MEASURE);
        } else {
            const unsigned flags = FFTW_MEASURE | (key.placement == Placement::OutOfPlace ? FFTW_PRESERVE_INPUT : 0u);
            plan_ = fftw_plan_dft_c2r_1d(n, cin, out, flags);
        }
        Refill();  // planning with FFTW_MEASURE overwrote the buffers
    }
    ~CaseResources() {
        if (plan_ != nullptr) fftw_destroy_plan(plan_);
        if (spec_ != nullptr) RealFftFree(spec_);
        std::free(work_);
    }
    CaseResources(const CaseResources&) = delete;
    CaseResources& operator=(const CaseResources&) = delete;

    const CaseKey& key() const { return key_; }
    FftStatus ourStatus() const { return ourStatus_; }
    bool havePlan() const { return plan_ != nullptr; }

    // Fresh input before each engine's run, so neither inherits the other's values.
    void Refill() {
        FillRandom(src_.p, n_ + 2, 12345 + static_cast<uint64_t>(key_.order));
        std::memset(dst_.p, 0, (n_ + 2) * sizeof(double));
    }

    FftStatus RunOurs() {
        const bool inPlace = key_.placement == Placement::InPlace;
        if (key_.direction == Direction::Forward) {
            return inPlace ? RealFftForwardInPlace(src_.p, spec_, work_) : RealFftForward(src_.p, dst_.p, spec_, work_);
        }
        return inPlace ? RealFftInverseInPlace(src_.p, spec_, work_) : RealFftInverse(src_.p, dst_.p, spec_, work_);
    }
    void RunFftw() { fftw_execute(plan_); }
    double* Src() { return src_.p; }
    double* Dst() { return dst_.p; }
    const RealFftSpec* Spec() const { return spec_; }
    void* Work() { return work_; }

private:
    CaseKey key_;
    size_t n_;
    AlignedDoubles src_, dst_;
    RealFftSpec* spec_ = nullptr;
    void* work_ = nullptr;
    FftStatus ourStatus_ = FftOk;
    fftw_plan plan_ = nullptr;
};

std::unique_ptr<CaseResources> g_current;

CaseResources& Acquire(CaseKey key) {
    if (!g_current || !(g_current->key() == key)) {
        g_current.reset();  // release the previous case first: large orders need the memory
        g_current = std::make_unique<CaseResources>(key);
    }
    return *g_current;
}

void BenchOurs(benchmark::State& state, CaseKey key) {
    CaseResources& r = Acquire(key);
    if (r.ourStatus() != FftOk) {
        state.SkipWithError(("spec creation status " + std::to_string(r.ourStatus())).c_str());
        return;
    }
    r.Refill();
    const FftStatus status = r.RunOurs();
    if (status != FftOk) {
        state.SkipWithError(("transform status " + std::to_string(status)).c_str());
        return;
    }
    // One call per case, chosen here: the timed call tests no direction or
    // placement, as FFTW's executes its plan and nothing else.
    double* src = r.Src();
    double* dst = r.Dst();
    const RealFftSpec* spec = r.Spec();
    void* work = r.Work();
    if (key.direction == Direction::Forward && key.placement == Placement::InPlace) {
        kestrivox::bench::RunSampled(state, [=] { RealFftForwardInPlace(src, spec, work); });
    } else if (key.direction == Direction::Forward) {
        kestrivox::bench::RunSampled(state, [=] { RealFftForward(src, dst, spec, work); });
    } else if (key.placement == Placement::InPlace) {
        kestrivox::bench::RunSampled(state, [=] { RealFftInverseInPlace(src, spec, work); });
    } else {
        kestrivox::bench::RunSampled(state, [=] { RealFftInverse(src, dst, spec, work); });
    }
}

void BenchFftw(benchmark::State& state, CaseKey key) {
    CaseResources& r = Acquire(key);
    if (!r.havePlan()) {
        state.SkipWithError("FFTW could not plan this case");
        return;
    }
    r.Refill();
    kestrivox::bench::RunSampled(state, [&r] { r.RunFftw(); });
}

std::string BenchName(CaseKey key, Engine engine) {
    return std::string(Name(key.direction)) + "/" + Name(key.placement) + "/" + Name(engine) +
           "/order:" + std::to_string(key.order);
}

const FastestRun* Find(const FastestRunReporter& runs, CaseKey key, Engine engine) {
    return runs.Find(BenchName(key, engine));
}

// One table per direction: order, then ours, FFTW and ratio for each placement.
void PrintTables(const FastestRunReporter& runs, const std::vector<int>& orders,
                 std::vector<kestrivox::bench::RatioSeries>* plot) {
    for (Direction d : {Direction::Forward, Direction::Inverse}) {
        bool anyInDirection = false;
        for (int order : orders) {
            for (Placement pl : {Placement::OutOfPlace, Placement::InPlace}) {
                for (Engine e : {Engine::Ours, Engine::Fftw})
                    anyInDirection = anyInDirection || Find(runs, {order, d, pl}, e);
            }
        }
        if (!anyInDirection) continue;  // a --benchmark_filter left this direction out
        std::printf("\n%s transform, time per call (ratio = ours / FFTW, below 1.00: ours faster)\n", Name(d));
        std::printf("%5s | %11s %11s %6s | %11s %11s %6s\n", "order", "ours", "FFTW", "ratio", "ours", "FFTW", "ratio");
        std::printf("%5s | %30s | %30s\n", "", "out of place", "in place");
        std::vector<std::string> notes;
        kestrivox::bench::RatioSeries series[2];
        for (int p = 0; p < 2; ++p) {
            series[p].label = std::string(d == Direction::Forward ? "forward" : "inverse") +
                              (p == 0 ? ", out of place" : ", in place");
        }
        for (int order : orders) {
            // Rows that a --benchmark_filter left out entirely are not printed.
            bool anyRun = false;
            for (Placement pl : {Placement::OutOfPlace, Placement::InPlace}) {
                for (Engine e : {Engine::Ours, Engine::Fftw})
                    anyRun = anyRun || Find(runs, {order, d, pl}, e) != nullptr;
            }
            if (!anyRun) continue;
            std::printf("%5d |", order);
            for (Placement pl : {Placement::OutOfPlace, Placement::InPlace}) {
                const CaseKey key{order, d, pl};
                const FastestRun* ours = Find(runs, key, Engine::Ours);
                const FastestRun* fftw = Find(runs, key, Engine::Fftw);
                const bool bothOk = ours && fftw && ours->ok && fftw->ok;
                if (!bothOk) {
                    std::printf(" %11s %11s %6s |", ours && ours->ok ? FormatNs(ours->ns).c_str() : "-",
                                fftw && fftw->ok ? FormatNs(fftw->ns).c_str() : "-", "skip");
                    for (const FastestRun* r : {ours, fftw}) {
                        if (r != nullptr && !r->ok) {
                            notes.push_back("order " + std::to_string(order) + ", " + Name(pl) + ": skipped (" +
                                            (r == ours ? "ours: " : "FFTW: ") + r->error + ")");
                        }
                    }
                    continue;
                }
                const double ratio = ours->ns / fftw->ns;
                std::printf(" %11s %11s %6.2f |", FormatNs(ours->ns).c_str(), FormatNs(fftw->ns).c_str(), ratio);
                series[pl == Placement::InPlace ? 1 : 0].points.emplace_back(order, ratio);
            }
            std::printf("\n");
        }
        for (const std::string& note : notes) std::printf("  note: %s\n", note.c_str());
        plot->push_back(series[0]);
        plot->push_back(series[1]);
    }
}

// Error and reference energy, sum |got - ref|^2 and sum |ref|^2 over bins 0 .. N/2.
struct ErrorEnergy {
    long double err = 0.0L, norm = 0.0L;
    double RelativeRms() const { return static_cast<double>(std::sqrt(err / norm)); }
};

// One row of an accuracy table: ours, FFTW and their ratio, or FFTW alone
// with our status when our transform refused.
void PrintAccuracyRow(int order, FftStatus status, const ErrorEnergy& ours, const ErrorEnergy& fftw) {
    const double fftwErr = fftw.RelativeRms();
    if (status != FftOk) {
        std::printf("%5d | %12s %12.3e %7s  (ours: status %d)\n", order, "-", fftwErr, "skip", status);
        return;
    }
    const double oursErr = ours.RelativeRms();
    std::printf("%5d | %12.3e %12.3e %7.2f\n", order, oursErr, fftwErr, oursErr / fftwErr);
}

template <typename GetBin>
void AddError(const std::vector<std::complex<long double>>& ref, GetBin bin, ErrorEnergy* e) {
    for (size_t k = 0; k < ref.size(); ++k) {
        const std::complex<long double> d = bin(k) - ref[k];
        e->err += std::norm(d);
        e->norm += std::norm(ref[k]);
    }
}

// Random inputs per order in the accuracy report: at the small orders one
// input's figure moves by 10 % and more with the input (which of two engines
// is ahead flips), so the energies of several are pooled; fewer at the large
// orders, where the figure is steadier and the long-double reference slow.
int AccuracyInputs(int order) { return order <= 12 ? 32 : order <= 16 ? 8 : 2; }

// Relative rms error of both forward transforms against the long-double FFT.
void PrintAccuracy(const std::vector<int>& orders) {
    std::printf(
        "\nForward transform accuracy: relative rms error against a long-double FFT, random input in [-1, 1)"
        " (pooled over 32 inputs per order up to 12, 8 up to 16, 2 above)\n");
    std::printf("%5s | %12s %12s %7s\n", "order", "ours", "FFTW", "ratio");
    for (int order : orders) {
        const size_t n = size_t{1} << order;
        AlignedDoubles in(n + 2), out(n + 2);
        fftw_plan plan =
            fftw_plan_dft_r2c_1d(static_cast<int>(n), in.p, reinterpret_cast<fftw_complex*>(out.p), FFTW_MEASURE);
        RealFftSpec* spec = nullptr;
        FftStatus status = RealFftInitAlloc(&spec, order, NoScaling, 0);
        ErrorEnergy fftwError, oursError;
        std::vector<double> x(n);
        for (int input = 0; input < AccuracyInputs(order); ++input) {
            FillRandom(x.data(), n, 777 + static_cast<uint64_t>(order) + 1000 * static_cast<uint64_t>(input));
            const auto ref = LongDoubleRealSpectrum(x);

            std::memcpy(in.p, x.data(), n * sizeof(double));
            fftw_execute(plan);
            AddError(
                ref, [&](size_t k) { return std::complex<long double>(out.p[2 * k], out.p[2 * k + 1]); }, &fftwError);

            if (status != FftOk) continue;
            std::memcpy(in.p, x.data(), n * sizeof(double));
            status = RealFftForward(in.p, out.p, spec, nullptr);
            if (status != FftOk) continue;
            // Packed layout: R0, R1, I1, ..., R(N/2-1), I(N/2-1), R(N/2).
            const double* p = out.p;
            AddError(
                ref,
                [&](size_t k) {
                    if (k == 0) return std::complex<long double>(p[0], 0.0L);
                    if (k == n / 2) return std::complex<long double>(p[n - 1], 0.0L);
                    return std::complex<long double>(p[2 * k - 1], p[2 * k]);
                },
                &oursError);
        }
        fftw_destroy_plan(plan);
        if (spec != nullptr) RealFftFree(spec);
        PrintAccuracyRow(order, status, oursError, fftwError);
    }
}

// Relative rms error of both inverse transforms (unscaled, N times the
// mathematical inverse, as the long-double reference) on random packed spectra.
void PrintInverseAccuracy(const std::vector<int>& orders) {
    std::printf(
        "\nInverse transform accuracy: relative rms error against a long-double FFT, random packed spectrum in"
        " [-1, 1) (pooled as above)\n");
    std::printf("%5s | %12s %12s %7s\n", "order", "ours", "FFTW", "ratio");
    for (int order : orders) {
        const size_t n = size_t{1} << order;
        AlignedDoubles in(n + 2), out(n + 2);
        fftw_plan plan = fftw_plan_dft_c2r_1d(static_cast<int>(n), reinterpret_cast<fftw_complex*>(in.p), out.p,
                                              FFTW_MEASURE | FFTW_PRESERVE_INPUT);
        RealFftSpec* spec = nullptr;
        FftStatus status = RealFftInitAlloc(&spec, order, NoScaling, 0);
        ErrorEnergy fftwError, oursError;
        std::vector<double> packed(n);
        auto addError = [](const std::vector<long double>& ref, const double* got, ErrorEnergy* e) {
            for (size_t i = 0; i < ref.size(); ++i) {
                const long double d = static_cast<long double>(got[i]) - ref[i];
                e->err += d * d;
                e->norm += ref[i] * ref[i];
            }
        };
        for (int input = 0; input < AccuracyInputs(order); ++input) {
            FillRandom(packed.data(), n, 999 + static_cast<uint64_t>(order) + 1000 * static_cast<uint64_t>(input));
            const std::vector<long double> ref = LongDoubleInversePacked(packed);

            // FFTW's half-complex input: bin k at 2k, 2k + 1, the edge bins with zero imaginary parts.
            in.p[0] = packed[0];
            in.p[1] = 0.0;
            for (size_t k = 1; k < n / 2; ++k) {
                in.p[2 * k] = packed[2 * k - 1];
                in.p[2 * k + 1] = packed[2 * k];
            }
            in.p[n] = packed[n - 1];
            in.p[n + 1] = 0.0;
            if (n == 1) in.p[0] = packed[0];
            fftw_execute(plan);
            addError(ref, out.p, &fftwError);

            if (status != FftOk) continue;
            status = RealFftInverse(packed.data(), out.p, spec, nullptr);
            if (status != FftOk) continue;
            addError(ref, out.p, &oursError);
        }
        fftw_destroy_plan(plan);
        if (spec != nullptr) RealFftFree(spec);
        PrintAccuracyRow(order, status, oursError, fftwError);
    }
}

}  // namespace

int main(int argc, char** argv) {
    kestrivox::bench::BenchCommandLine line = kestrivox::bench::ParseBenchCommandLine(argc, argv);
    const bool quick = line.quick;
    const std::string svgPath = line.svgPath;
    std::vector<char*>& rest = line.rest;
    // A --benchmark_min_time on the command line wins over ours (Initialize takes it out of rest).
    const bool userMinTime = line.Given("--benchmark_min_time");
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;

    const int turns = quick ? 3 : 5;

    std::vector<int> orders = kQuickOrders;
    if (!quick) {
        orders.clear();
        for (int o = 0; o <= kMaxOrder; ++o) orders.push_back(o);
    }
    // Each case's turns are spread across the run: every pass over all cases
    // gives each one turn of ours, then one of FFTW's, and the tables keep each
    // engine's fastest sample over the passes. On a shared machine a burst of
    // load then falls on one pass of a case, not on all of its turns; load that
    // lasts through a whole case would otherwise slow every turn of both
    // engines there, and ours somewhat more than FFTW's where both are close.
    // FFTW keeps the wisdom of its first plan of a case in the process, so a
    // later pass plans the same algorithm at once.
    for (int turn = 0; turn < turns; ++turn) {
        for (Direction d : {Direction::Forward, Direction::Inverse}) {
            for (Placement p : {Placement::OutOfPlace, Placement::InPlace}) {
                for (int order : orders) {
                    const CaseKey key{order, d, p};
                    for (Engine e : {Engine::Ours, Engine::Fftw}) {
                        const std::string name = BenchName(key, e);
                        auto* b =
                            benchmark::RegisterBenchmark(name.c_str(), e == Engine::Ours ? BenchOurs : BenchFftw, key);
                        b->Unit(benchmark::kNanosecond);
                        if (!userMinTime) b->MinTime(quick ? 0.01 : 0.1);
                    }
                }
            }
        }
    }

    FastestRunReporter runs;  // each engine's fastest sample per case
    benchmark::RunSpecifiedBenchmarks(&runs);
    g_current.reset();

    std::vector<kestrivox::bench::RatioSeries> plot;
    PrintTables(runs, orders, &plot);

    std::vector<int> accuracyOrders = kQuickAccuracyOrders;
    if (!quick) {
        accuracyOrders.clear();
        for (int o = kAccuracyMinOrder; o <= kAccuracyMaxOrder; ++o) accuracyOrders.push_back(o);
    }
    PrintAccuracy(accuracyOrders);
    PrintInverseAccuracy(accuracyOrders);

    if (!svgPath.empty()) {
        if (kestrivox::bench::WriteRatioSvg(svgPath, plot))
            std::printf("\nratio plot written to %s\n", svgPath.c_str());
        else
            std::printf("\nnote: could not write the ratio plot to %s\n", svgPath.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
