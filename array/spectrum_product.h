// The per-microphone product of a block: filter spectrum times input
// spectrum, both 2048 values in the packed layout. Bit for bit the result of
// MulPackedSpectra (the same roundings: ar br - ai bi and ar bi + ai br, no
// fused multiply-adds); on x86-64 with AVX two bins go through one vector
// step. Elsewhere, or when KESTRIVOX_FFT_BASELINE is set to anything but "0",
// it is MulPackedSpectra itself.
#ifndef KESTRIVOX_ARRAY_SPECTRUM_PRODUCT_H
#define KESTRIVOX_ARRAY_SPECTRUM_PRODUCT_H

namespace kestrivox::array {

// dst = filter x input, bin by bin over 2048 packed values. dst must not
// overlap either source. [audio path: no allocation, no lock]
void MultiplyBlockSpectra(const double* filter, const double* input, double* dst);

// True when MultiplyBlockSpectra uses the vector kernel.
bool SpectrumProductIsVectorised();

}  // namespace kestrivox::array

#endif  // KESTRIVOX_ARRAY_SPECTRUM_PRODUCT_H
