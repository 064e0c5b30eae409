/*
 * Maps an effect to its host through two parallel arrays of atomics, where one index holds the
 * effect in the first and its host in the second. Registering updates an existing slot, else
 * claims a free one, else goes to a map guarded by a mutex. Lookup and removal scan the slots
 * first and turn to the map only when its counter is not zero.
 */
#include "host/effect_registry.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace kestrivox::host {

namespace {

constexpr int SlotCount = 512;
std::atomic<const QZEffect*> slotEffects[SlotCount];
std::atomic<void*> slotHosts[SlotCount];
// Effects in the overflow map; lookups skip the mutex while there are none.
std::atomic<int> overflowCount{0};

std::mutex overflowMutex;
// Callers hold overflowMutex. The map is never destroyed, so calls during program exit still find
// it.
std::unordered_map<const QZEffect*, void*>& Overflow() {
    static auto* overflow = new std::unordered_map<const QZEffect*, void*>();
    return *overflow;
}

}  // namespace

void RegisterEffect(const QZEffect* effect, void* host) {
    if (effect == nullptr) return;
    for (int i = 0; i < SlotCount; ++i)
        if (slotEffects[i].load(std::memory_order_acquire) == effect) {  // registered again: the new host
            slotHosts[i].store(host, std::memory_order_release);
            return;
        }
    for (int i = 0; i < SlotCount; ++i) {
        // A failed exchange writes the slot's occupant into expected, so it is set to null again
        // on each turn.
        const QZEffect* expected = nullptr;
        if (slotEffects[i].compare_exchange_strong(expected, effect)) {
            slotHosts[i].store(host, std::memory_order_release);
            return;
        }
    }
    std::lock_guard<std::mutex> lock(overflowMutex);
    // second is true only for a new key, so replacing a host leaves the counter alone.
    if (Overflow().insert_or_assign(effect, host).second) overflowCount.fetch_add(1);
}

void DeregisterEffect(const QZEffect* effect, const void* host) {
    if (effect == nullptr) return;
    for (int i = 0; i < SlotCount; ++i) {
        if (slotEffects[i].load(std::memory_order_acquire) == effect) {
            if (slotHosts[i].load(std::memory_order_acquire) != host) return;  // another host took it over
            // The host goes first: once the effect is null another thread may claim the slot, and
            // a later store would wipe its new host.
            slotHosts[i].store(nullptr, std::memory_order_release);
            slotEffects[i].store(nullptr, std::memory_order_release);
            return;
        }
    }
    if (overflowCount.load() == 0) return;
    std::lock_guard<std::mutex> lock(overflowMutex);
    auto it = Overflow().find(effect);
    if (it == Overflow().end() || it->second != host) return;
    Overflow().erase(it);
    overflowCount.fetch_sub(1);
}

void* FindEffectHost(const QZEffect* effect) {
    if (effect == nullptr) return nullptr;
    for (int i = 0; i < SlotCount; ++i)
        if (slotEffects[i].load(std::memory_order_acquire) == effect)
            return slotHosts[i].load(std::memory_order_acquire);
    if (overflowCount.load() == 0) return nullptr;
    std::lock_guard<std::mutex> lock(overflowMutex);
    auto it = Overflow().find(effect);
    return it == Overflow().end() ? nullptr : it->second;
}

}  // namespace kestrivox::host
