// Which host an effect belongs to, for a message function that receives only
// the effect. Lock-free and allocation-free for the first SlotCount effects
// registered at once (fixed slots of atomics), so a message sent from inside
// Process finds its host without a lock whichever thread calls; beyond that
// an overflow map under a mutex keeps any number of hosts working.
#ifndef KESTRIVOX_HOST_EFFECT_REGISTRY_H
#define KESTRIVOX_HOST_EFFECT_REGISTRY_H

#include "module/host/qz_effect.h"

namespace kestrivox::host {

// [any thread] Maps `effect` to `host` (replacing an earlier host) until DeregisterEffect.
// [may allocate and lock past the slots]
void RegisterEffect(const QZEffect* effect, void* host);
// [any thread] Forgets `effect` when it is registered for `host`; otherwise does nothing.
void DeregisterEffect(const QZEffect* effect, const void* host);
// [any thread] The host registered for `effect`, or null. [no allocation; no lock while in the slots]
void* FindEffectHost(const QZEffect* effect);

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_EFFECT_REGISTRY_H
