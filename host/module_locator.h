// Where a host finds the effect module. One rule for every host we ship (the
// kestrivox tool, the C API and through it the Python package):
//   1. the path the caller names (the tool's --module, kestrivox_open's
//      argument), used as given, so a wrong path gives the loader's error;
//   2. $KESTRIVOX_MODULE when set and not empty, used as given;
//   3. the first of these that exists, relative to the folder of the binary
//      that hosts (the running executable, or the shared library holding the
//      host code):
//        kestrivox.so                    beside it (the installed C API, lib/kestrivox/)
//        ../module/kestrivox.so          the build tree (build/<target>/{tools,capi,bench}/)
//        ../lib/kestrivox/kestrivox.so   the installed tool (bin/)
// When none exists the result says so and lists the places tried; each host
// reports that in its own way.
#ifndef KESTRIVOX_HOST_MODULE_LOCATOR_H
#define KESTRIVOX_HOST_MODULE_LOCATOR_H

#include <optional>
#include <string>
#include <vector>

namespace kestrivox::host {

inline constexpr const char* ModuleFileName = "kestrivox.so";
inline constexpr const char* ModuleEnvironmentVariable = "KESTRIVOX_MODULE";

struct ModuleLocation {
    std::string path;                // the choice, or the first default place when none exists
    std::string source;              // "caller", "KESTRIVOX_MODULE", "beside the host", "build tree", "installed"
    bool found = false;              // an explicit choice counts as found; the loader checks it
    std::vector<std::string> tried;  // the default places looked at, in order
};

// Applies the rule above. `anchorDirectory` ends with '/' (or is empty when
// unknown: then only steps 1 and 2 can succeed).
ModuleLocation LocateModule(const std::optional<std::string>& choice, const std::string& anchorDirectory);

// The default places of step 3 for `anchorDirectory`, in search order.
std::vector<std::string> DefaultModuleLocations(const std::string& anchorDirectory);

// Folder of the running executable, with a trailing '/', or "" if unknown.
std::string ExecutableDirectory();
// Folder of the shared object (or executable) that holds `code`, with a trailing '/', or "" if unknown.
std::string DirectoryOfCode(const void* code);

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_MODULE_LOCATOR_H
