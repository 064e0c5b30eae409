// Transforms a cosine with the installed engine and checks the two bins it must land in.
#include <cmath>
#include <cstdio>
#include <vector>

#include "fft/real_fft.h"

int main() {
    constexpr int order = 10;
    constexpr int n = 1 << order;
    constexpr double pi = 3.141592653589793;
    RealFftSpec* spec = nullptr;
    if (RealFftInitAlloc(&spec, order, InverseByN, 0) != FftOk) return std::puts("spec creation failed"), 1;
    std::vector<double> x(n), packed(n), back(n);
    for (int i = 0; i < n; ++i) x[i] = std::cos(2 * pi * 5 * i / n);
    if (RealFftForward(x.data(), packed.data(), spec, nullptr) != FftOk) return std::puts("forward failed"), 1;
    // Bin 5 holds n/2 in its real part; everything else is zero.
    double worst = 0;
    for (int i = 0; i < n; ++i) worst = std::fmax(worst, std::fabs(packed[i] - (i == 2 * 5 - 1 ? n / 2.0 : 0.0)));
    if (RealFftInverse(packed.data(), back.data(), spec, nullptr) != FftOk) return std::puts("inverse failed"), 1;
    for (int i = 0; i < n; ++i) worst = std::fmax(worst, std::fabs(back[i] - x[i]));
    RealFftFree(spec);
    std::printf("fft consumer: largest error %.3g\n", worst);
    return worst < 1e-9 ? 0 : 1;
}
