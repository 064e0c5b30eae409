// Where the effect module is when the caller names none: host/module_locator.h's
// rule, anchored at the folder of this library.
#include <cstdio>
#include <string>

#include "capi/kestrivox_host_c.h"
#include "capi/last_error.h"
#include "host/module_locator.h"

namespace kestrivox::capi {

std::string DefaultModulePath() {
    // Not found: the first place tried (beside this library, the installed
    // layout), so the loader's error names it.
    return host::LocateModule(std::nullopt, host::DirectoryOfCode(reinterpret_cast<const void*>(&DefaultModulePath)))
        .path;
}

}  // namespace kestrivox::capi

extern "C" int32_t kestrivox_default_module_path(char* buffer, int32_t capacity) {
    return kestrivox::capi::Guarded("default module path", [&]() -> int32_t {
        if (capacity < 0 || (buffer == nullptr && capacity > 0))
            return kestrivox::capi::Fail(-1, "default module path: no buffer");
        std::string path = kestrivox::capi::DefaultModulePath();
        if (capacity > 0) std::snprintf(buffer, static_cast<std::size_t>(capacity), "%s", path.c_str());
        return static_cast<int32_t>(path.size());
    });
}
