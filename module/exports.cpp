// The library's three exports. Nothing else leaves the shared object (hidden
// visibility and exports.map), and no exception crosses this boundary.
#include <cstring>
#include <new>

#include "module/host/qz_effect.h"
#include "module/plugin.h"

#define KESTRIVOX_EXPORT extern "C" __attribute__((visibility("default")))

using kestrivox::module::PlugIn;

// Display name, type code and the description record (words 0, 1, 3, 4; word 2
// stays as the host set it). Words 0 and 1 are the default pin counts.
KESTRIVOX_EXPORT void QZVORNDefProps(char* name, int32_t* typeCode, int32_t* description) {
    kestrivox::module::CopyDisplayName(name);
    if (typeCode != nullptr) {
        *typeCode = kestrivox::module::TypeCode;
    }
    if (description != nullptr) {
        description[0] = 1;
        description[1] = kestrivox::module::DefaultMicCount + 1;
        description[3] = 7;
        description[4] = 1;
    }
}

// A new effect, or null when it or any of its buffers cannot be made (what was
// made is released first).
KESTRIVOX_EXPORT QZEffect* LoadEffect(HostCallback callback, int32_t param1, int32_t param2) {
    PlugIn* effect = nullptr;
    try {
        effect = new (std::nothrow) PlugIn(callback, param1, param2);
        if (effect == nullptr) {
            return nullptr;
        }
        if (!effect->Build()) {
            delete effect;
            return nullptr;
        }
        return effect;
    } catch (...) {
        delete effect;
        return nullptr;
    }
}

// Destroys an effect made by LoadEffect; null is accepted. Always 1.
KESTRIVOX_EXPORT int32_t UnLoadEffect(QZEffect* effect) {
    try {
        delete effect;
    } catch (...) {
    }
    return 1;
}
