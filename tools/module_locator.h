// Where the effect module is: --module, then $KESTRIVOX_MODULE, then next to
// the executable's build location (../module/kestrivox.so), then the installed
// location (../lib/kestrivox/kestrivox.so).
#ifndef KESTRIVOX_TOOLS_MODULE_LOCATOR_H
#define KESTRIVOX_TOOLS_MODULE_LOCATOR_H

#include <optional>
#include <string>
#include <vector>

namespace kestrivox::tools {

struct ModuleChoice {
    std::string path;
    std::string source;  // "--module", "KESTRIVOX_MODULE", "build tree", "installed"
};

// The module to load. An explicit choice (option or environment) is returned
// as given, so a wrong path gives the loader's clear error; otherwise the
// first default location that exists. Throws RuntimeError listing the places
// tried when none exists.
ModuleChoice LocateModule(const std::optional<std::string>& option);

// The default locations relative to the running executable, in search order.
std::vector<std::string> DefaultModuleLocations();

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_MODULE_LOCATOR_H
