// What a KestrivoxHost handle holds: the opened module and the reference host
// that drives its one effect.
#ifndef KESTRIVOX_CAPI_HOST_HANDLE_H
#define KESTRIVOX_CAPI_HOST_HANDLE_H

#include <limits>
#include <memory>
#include <string>

#include "host/module_library.h"
#include "host/reference_host.h"

struct KestrivoxHost {
    // The host goes first on destruction: the effect is unloaded before dlclose.
    std::unique_ptr<kestrivox::host::ModuleLibrary> module;
    std::unique_ptr<kestrivox::host::ReferenceHost> host;
    // The direction pin's value after the last Process call (NaN before the first), kept here because
    // the pin buffers are re-made when the pins change.
    double lastDirection = std::numeric_limits<double>::quiet_NaN();
};

namespace kestrivox::capi {
std::string DefaultModulePath();
}  // namespace kestrivox::capi

#endif  // KESTRIVOX_CAPI_HOST_HANDLE_H
