/* The packed spectrum of a unit impulse at N = 8 is all ones and zeros: 1, 1, 0, 1, 0, 1, 0, 1. */
#include <stdio.h>

#include "fft/real_fft.h"

int main(void) {
    RealFftSpec* spec = NULL;
    double x[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    const double want[8] = {1, 1, 0, 1, 0, 1, 0, 1};
    double packed[8];
    if (RealFftInitAlloc(&spec, 3, NoScaling, 0) != FftOk) return 1;
    if (RealFftForward(x, packed, spec, NULL) != FftOk) return 1;
    RealFftFree(spec);
    for (int i = 0; i < 8; ++i)
        if (packed[i] != want[i]) {
            printf("fft consumer (C): value %d is %g, not %g\n", i, packed[i], want[i]);
            return 1;
        }
    puts("fft consumer (C): impulse spectrum ok");
    return 0;
}
