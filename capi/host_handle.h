// What a KestrivoxHost handle holds: the opened module and the reference host
// that drives its one effect.
#ifndef KESTRIVOX_CAPI_HOST_HANDLE_H
#define KESTRIVOX_CAPI_HOST_HANDLE_H

#include <memory>
#include <string>

#include "host/module_library.h"
#include "host/reference_host.h"

struct KestrivoxHost {
    // The host goes first on destruction: the effect is unloaded before dlclose.
    std::unique_ptr<kestrivox::host::ModuleLibrary> module;
    std::unique_ptr<kestrivox::host::ReferenceHost> host;
};

namespace kestrivox::capi {
std::string DefaultModulePath();
}  // namespace kestrivox::capi

#endif  // KESTRIVOX_CAPI_HOST_HANDLE_H
