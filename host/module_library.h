// A loaded effect module: the shared library opened with dlopen and its three
// exports resolved by name.
#ifndef KESTRIVOX_HOST_MODULE_LIBRARY_H
#define KESTRIVOX_HOST_MODULE_LIBRARY_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "module/host/qz_effect.h"

namespace kestrivox::host {

// What QZVORNDefProps reports. `words[2]` is the value the host put there
// before the call (DescriptionSentinel); the module leaves it alone.
struct ModuleDescription {
    std::array<char, 12> rawName{};  // the 12 bytes exactly as written
    std::string name;                // rawName up to its first zero byte
    int32_t typeCode = 0;
    std::array<int32_t, 5> words{};
};
inline constexpr int32_t DescriptionSentinel = 0x5A5A5A5A;

class ModuleLibrary {
public:
    // Opens `path` and resolves QZVORNDefProps, LoadEffect and UnLoadEffect.
    // On failure returns null and sets `error` to one line naming the path and
    // the cause: file missing, not a shared library, or which export is missing.
    static std::unique_ptr<ModuleLibrary> Open(const std::string& path, std::string& error);

    ~ModuleLibrary();  // dlclose; every effect of this module must be unloaded first
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const std::string& path() const { return path_; }
    DefPropsFn defProps() const { return defProps_; }
    LoadEffectFn loadEffect() const { return loadEffect_; }
    UnLoadEffectFn unloadEffect() const { return unloadEffect_; }

    // Calls QZVORNDefProps with a description record (words pre-set to
    // DescriptionSentinel) and returns what it wrote.
    ModuleDescription Describe() const;

private:
    ModuleLibrary() = default;
    std::string path_;
    void* handle_ = nullptr;
    DefPropsFn defProps_ = nullptr;
    LoadEffectFn loadEffect_ = nullptr;
    UnLoadEffectFn unloadEffect_ = nullptr;
};

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_MODULE_LIBRARY_H
