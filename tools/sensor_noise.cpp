/*
 * Produces Gaussian noise by hashing a counter instead of stepping a generator. The constructor
 * derives one key per row, Sample combines the rows' Gauss values, and Next walks the position
 * forward. The caches only save work and never change a value.
 */
#include "tools/sensor_noise.h"

#include <cmath>

namespace kestrivox::tools {

namespace {

// Odd, so k * CounterStep differs for every 64-bit k even though the product wraps.
constexpr uint64_t CounterStep = 0xD1B54A32D192ED03ull;
constexpr double TwoPi = 6.283185307179586476925286766559;
constexpr double InvTwo53 = 1.0 / 9007199254740992.0;

// Keeps the top 53 bits, as many as a double holds. The added half makes the smallest result
// 2^-54, so the logarithm in Gauss stays finite.
double Uniform(uint64_t key, uint64_t k) {
    uint64_t bits = NoiseMix64(key + k * CounterStep);
    return (static_cast<double>(bits >> 11) + 0.5) * InvTwo53;
}

}  // namespace

uint64_t NoiseMix64(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

NoiseStream::NoiseStream(uint64_t seed, int32_t mic, NoiseColour colour) : colour_(colour) {
    // All ones marks an empty cache: a pair index is a sample index shifted right by one, so it
    // can never have its top bit set.
    pairIndex_.fill(~0ull);
    const uint64_t base = NoiseMix64(seed);
    // Rows up to 16 fit in the low 8 bits, so no two (microphone, row) pairs share an input:
    // microphone 2, row 3 gives 515.
    for (int row = 0; row <= PinkRows; ++row)
        keys_[static_cast<std::size_t>(row)] =
            NoiseMix64(base ^ ((static_cast<uint64_t>(static_cast<uint32_t>(mic)) << 8) | static_cast<uint64_t>(row)));
}

void NoiseStream::Rewind() {
    position_ = 0;
    valid_.fill(false);
    pairIndex_.fill(~0ull);
}

double NoiseStream::Gauss(int row, uint64_t index) {
    const auto r = static_cast<std::size_t>(row);
    const uint64_t pair = index >> 1;
    if (pairIndex_[r] != pair) {
        pairIndex_[r] = pair;
        const uint64_t key = keys_[r];
        // Indices 6 and 7 both belong to pair 3 and use uniforms 6 and 7; the even index returns
        // the cosine value, the odd one the sine value.
        const double u1 = Uniform(key, 2 * pair), u2 = Uniform(key, 2 * pair + 1);
        const double radius = std::sqrt(-2.0 * std::log(u1));
        const double angle = TwoPi * u2;
        pair_[r][0] = radius * std::cos(angle);
        pair_[r][1] = radius * std::sin(angle);
    }
    return pair_[r][index & 1];
}

double NoiseStream::Sample(uint64_t n) {
    double v = Gauss(0, n);
    if (colour_ == NoiseColour::White) return v;
    for (int row = 1; row <= PinkRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        // For n = 20, row 2 uses index 5 and holds that value through n = 23.
        const uint64_t index = n >> row;
        if (!valid_[r] || heldIndex_[r] != index) {
            held_[r] = Gauss(row, index);
            heldIndex_[r] = index;
            valid_[r] = true;
        }
        v += held_[r];
    }
    // The sum of 17 independent unit-variance values has variance 17.
    return v / std::sqrt(static_cast<double>(PinkRows + 1));
}

void NoiseStream::Next(double* out, int64_t count, int64_t stride) {
    for (int64_t i = 0; i < count; ++i) out[i * stride] = Sample(position_++);
}

}  // namespace kestrivox::tools
