// Copies of sample runs on the audio path that never trip over 4K aliasing.
//
// A forward copy whose destination lies a few bytes after its source modulo
// 4096 runs several times slower: each load looks like it depends on a store
// just made to an address with the same low 12 bits. The effect places its
// own buffers so that their pairs never differ by such a distance, but a
// host's pin buffers may sit anywhere; for those distances the copy runs from
// the last sample down, where no load follows a store it could be mistaken for.
#ifndef KESTRIVOX_ARRAY_BLOCK_COPY_H
#define KESTRIVOX_ARRAY_BLOCK_COPY_H

#include <cstdint>

namespace kestrivox::array {

// (dst - src) modulo 4096 below this many bytes (and above 0) is the slow case
// of a forward copy.
inline constexpr std::uintptr_t AliasingWindowBytes = 32;

// dst[i] = src[i] for i < count; the ranges must not overlap. [audio path: no allocation]
void CopySamples(double* dst, const double* src, int32_t count);

}  // namespace kestrivox::array

#endif  // KESTRIVOX_ARRAY_BLOCK_COPY_H
