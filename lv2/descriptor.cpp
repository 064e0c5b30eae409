// The LV2 entry point: one descriptor per array size, each hosting the effect
// module (kestrivox.so, beside this library in the bundle) through the
// reference host.
#include <lv2/core/lv2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "host/module_locator.h"
#include "lv2/array_plugin.h"
#include "lv2/ports.h"

namespace kestrivox::lv2 {

namespace {

struct SizeEntry {
    std::string uri;
    LV2_Descriptor descriptor;
};

int32_t MicsOf(const LV2_Descriptor* descriptor);

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundlePath,
                       const LV2_Feature* const* /*features: none required*/) {
    try {
        if (!(rate >= 1.0 && rate <= 1.0e7) || bundlePath == nullptr) return nullptr;
        // The module is found as every host of ours finds it; here the anchor
        // is the bundle, which carries its own copy.
        std::string bundle = bundlePath;
        if (!bundle.empty() && bundle.back() != '/') bundle += '/';
        host::ModuleLocation module = host::LocateModule(std::nullopt, bundle);
        std::string modulePath = module.path;
        std::string error;
        std::unique_ptr<ArrayPlugin> plugin =
            ArrayPlugin::Create(modulePath, MicsOf(descriptor), static_cast<int32_t>(std::lround(rate)), error);
        if (plugin == nullptr) {
            std::fprintf(stderr, "kestrivox: %s\n", error.c_str());
            return nullptr;
        }
        return plugin.release();
    } catch (...) {
        return nullptr;  // nothing escapes into the host, not even bad_alloc
    }
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* data) {
    static_cast<ArrayPlugin*>(instance)->Connect(port, data);
}

void Activate(LV2_Handle instance) { static_cast<ArrayPlugin*>(instance)->Activate(); }

void Run(LV2_Handle instance, uint32_t frames) { static_cast<ArrayPlugin*>(instance)->Run(frames); }

void Deactivate(LV2_Handle /*instance*/) {}

void Cleanup(LV2_Handle instance) { delete static_cast<ArrayPlugin*>(instance); }

const void* ExtensionData(const char* /*uri*/) { return nullptr; }

std::array<SizeEntry, ArraySizes.size()>& Entries() {
    static std::array<SizeEntry, ArraySizes.size()> entries = [] {
        std::array<SizeEntry, ArraySizes.size()> made;
        for (std::size_t i = 0; i < ArraySizes.size(); ++i) made[i].uri = PluginUri(ArraySizes[i]);
        return made;
    }();
    // The descriptors point into the strings, so they are filled in place.
    static bool linked = [] {
        for (SizeEntry& entry : entries)
            entry.descriptor = {entry.uri.c_str(), Instantiate, ConnectPort,  Activate, Run,
                                Deactivate,        Cleanup,     ExtensionData};
        return true;
    }();
    (void)linked;
    return entries;
}

int32_t MicsOf(const LV2_Descriptor* descriptor) {
    for (std::size_t i = 0; i < ArraySizes.size(); ++i)
        if (&Entries()[i].descriptor == descriptor) return ArraySizes[i];
    return 0;  // not one of ours: Create refuses it
}

}  // namespace

}  // namespace kestrivox::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    using namespace kestrivox::lv2;
    if (index >= ArraySizes.size()) return nullptr;
    return &Entries()[index].descriptor;
}
