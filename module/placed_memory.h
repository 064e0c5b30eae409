// Heap blocks placed at a chosen offset within a 4096-byte page.
//
// Copies and spectrum products between two buffers whose addresses differ by a
// small amount modulo 4096 stall on false store-to-load forwarding (4K
// aliasing) and run many times slower. The effect therefore places its object
// at a page boundary and every per-microphone buffer at the same page offset
// as the object's own work buffers, so every pair it streams through together
// differs by a multiple of 4096.
#ifndef KESTRIVOX_MODULE_PLACED_MEMORY_H
#define KESTRIVOX_MODULE_PLACED_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace kestrivox::module {

inline constexpr std::uintptr_t PageBytes = 4096;

// `bytes` of uninitialised memory from malloc (one call) whose address modulo
// 4096 equals `pageOffset` rounded down to a multiple of 64; null on failure.
void* PlacedAlloc(std::size_t bytes, std::uintptr_t pageOffset) noexcept;

// Releases a block from PlacedAlloc; null is ignored.
void PlacedFree(void* block) noexcept;

// Address modulo 4096.
inline std::uintptr_t PageOffsetOf(const void* p) noexcept {
    return reinterpret_cast<std::uintptr_t>(p) & (PageBytes - 1);
}

}  // namespace kestrivox::module

#endif  // KESTRIVOX_MODULE_PLACED_MEMORY_H
