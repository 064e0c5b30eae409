// A small seeded generator with its own distributions, so that one seed gives
// the same sequence of host operations on every platform and standard library.
#ifndef KESTRIVOX_TOOLS_VALIDATE_RNG_H
#define KESTRIVOX_TOOLS_VALIDATE_RNG_H

#include <cstddef>
#include <cstdint>

namespace kestrivox::validate {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    // SplitMix64.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1 (n > 0).
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
    // lo to hi inclusive.
    int32_t Between(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1)));
    }
    // [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    bool Chance(double p) { return Unit() < p; }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<uint32_t>(N))];
    }
    // A seed for a sub-task, so that tasks do not shift each other's sequences.
    uint64_t Fork() { return Next() ^ 0xD1B54A32D192ED03ull; }

private:
    uint64_t state_;
};

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_RNG_H
