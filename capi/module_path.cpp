// Where the effect module is when the caller names none: the environment, the
// installed layout (next to this library), or the build tree (../module/).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capi/kestrivox_host_c.h"
#include "capi/last_error.h"

namespace {

constexpr const char* ModuleFileName = "kestrivox.so";

// Directory of the shared object that holds this function, with a trailing '/'.
std::string ThisLibraryDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisLibraryDirectory), &info) == 0 || info.dli_fname == nullptr) return "";
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

namespace kestrivox::capi {

std::string DefaultModulePath() {
    const char* fromEnvironment = std::getenv("KESTRIVOX_MODULE");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
    std::string here = ThisLibraryDirectory();
    std::string installed = here + ModuleFileName;
    if (Exists(installed)) return installed;
    std::string buildTree = here + "../module/" + ModuleFileName;
    if (Exists(buildTree)) return buildTree;
    return installed;  // the error message then names the installed location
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
