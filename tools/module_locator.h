// The module the tool loads: host/module_locator.h's rule, with the running
// executable's folder as the anchor, and the tool's errors when it fails.
#ifndef KESTRIVOX_TOOLS_MODULE_LOCATOR_H
#define KESTRIVOX_TOOLS_MODULE_LOCATOR_H

#include <optional>
#include <string>

namespace kestrivox::tools {

struct ModuleChoice {
    std::string path;
    std::string source;  // "--module", "KESTRIVOX_MODULE", "beside the host", "build tree", "installed"
};

// The module to load. An explicit choice (option or environment) is returned
// as given, so a wrong path gives the loader's clear error; otherwise the
// first default location that exists. Throws UsageError for an empty
// --module and RuntimeError listing the places tried when none exists.
ModuleChoice LocateModule(const std::optional<std::string>& option);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_MODULE_LOCATOR_H
