// Sensor noise for scenes: one independent, reproducible stream per
// microphone, white or pink, with unit variance. Every value is a pure
// function of (seed, microphone, sample index), so a stream can be produced
// in blocks, in two passes, or by another implementation (the Python
// package's) and give the same numbers.
//
//   bits(key, k)   = mix64(key + k * 0xD1B54A32D192ED03)      (mix64: the splitmix64 finaliser)
//   uniform(key,k) = ((bits >> 11) + 0.5) * 2^-53             (never 0, never 1)
//   gauss(key, j)  = sqrt(-2 ln u1) * (cos|sin)(2 pi u2), u1,u2 = uniform(key, 2(j/2)), uniform(key, 2(j/2)+1),
//                    cos for even j, sin for odd j (Box-Muller)
//   key(seed, mic, row) = mix64(mix64(seed) ^ (mic << 8 | row))
//   white[n] = gauss(key(seed, mic, 0), n)
//   pink[n]  = (white[n] + sum over rows r = 1..16 of gauss(key(seed, mic, r), n >> r)) / sqrt(17)
//
// Pink is Voss's method: row r holds a new random value every 2^r samples, so
// the sum falls by about 3 dB per octave from rate / 2 down to rate / 2^17.
#ifndef KESTRIVOX_TOOLS_SENSOR_NOISE_H
#define KESTRIVOX_TOOLS_SENSOR_NOISE_H

#include <array>
#include <cstdint>

namespace kestrivox::tools {

enum class NoiseColour { White, Pink };

inline constexpr int PinkRows = 16;

uint64_t NoiseMix64(uint64_t z);

// The stream of one microphone, read forward in blocks.
class NoiseStream {
public:
    NoiseStream(uint64_t seed, int32_t mic, NoiseColour colour);
    // Writes the next `count` values to out[0], out[stride], ...
    void Next(double* out, int64_t count, int64_t stride = 1);
    // Back to sample 0.
    void Rewind();

private:
    double Gauss(int row, uint64_t index);
    double Sample(uint64_t n);

    NoiseColour colour_;
    std::array<uint64_t, PinkRows + 1> keys_{};
    std::array<uint64_t, PinkRows + 1> heldIndex_{};
    std::array<double, PinkRows + 1> held_{};
    std::array<bool, PinkRows + 1> valid_{};
    uint64_t position_ = 0;
    // Box-Muller gives two values per pair of uniforms: each row keeps both.
    std::array<uint64_t, PinkRows + 1> pairIndex_{};
    std::array<std::array<double, 2>, PinkRows + 1> pair_{};
};

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_SENSOR_NOISE_H
