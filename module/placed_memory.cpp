#include "module/placed_memory.h"

#include <cstdlib>
#include <cstring>

namespace kestrivox::module {
namespace {

constexpr std::uintptr_t CacheLine = 64;

}  // namespace

void* PlacedAlloc(std::size_t bytes, std::uintptr_t pageOffset) noexcept {
    const std::uintptr_t offset = pageOffset & (PageBytes - 1) & ~(CacheLine - 1);
    // Room for the block, a full page of slack and the stored base address.
    if (bytes > SIZE_MAX - PageBytes - sizeof(void*)) {
        return nullptr;
    }
    void* raw = std::malloc(bytes + PageBytes + sizeof(void*));
    if (raw == nullptr) {
        return nullptr;
    }
    const std::uintptr_t earliest = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    const std::uintptr_t page = earliest & ~(PageBytes - 1);
    std::uintptr_t placed = page + offset;
    if (placed < earliest) {
        placed += PageBytes;
    }
    // The base address sits in the word just below the block.
    std::memcpy(reinterpret_cast<void*>(placed - sizeof(void*)), &raw, sizeof(void*));
    return reinterpret_cast<void*>(placed);
}

void PlacedFree(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
    std::free(raw);
}

}  // namespace kestrivox::module
