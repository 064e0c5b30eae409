/*
 * Turns the result of the host's module search into a path for the tool, or into an error the
 * command line can print. An explicit option comes first, then the environment variable, then a
 * default location that was found.
 */
#include "tools/module_locator.h"

#include <climits>
#include <cstdlib>

#include "host/module_locator.h"
#include "tools/cli_common.h"

namespace kestrivox::tools {

ModuleChoice LocateModule(const std::optional<std::string>& option) {
    if (option && option->empty()) throw UsageError("option '--module' needs a path");
    host::ModuleLocation where = host::LocateModule(option, host::ExecutableDirectory());
    // Returned without looking at where.found, so a later load error names the path that was
    // typed.
    if (option) return {where.path, "--module"};
    if (where.source == host::ModuleEnvironmentVariable) return {where.path, where.source};
    if (where.found) {
        // Shown to the user, so without the "tools/../" detour.
        char resolved[PATH_MAX];
        return {::realpath(where.path.c_str(), resolved) != nullptr ? resolved : where.path, where.source};
    }
    std::string tried;
    for (const std::string& p : where.tried) tried += "\n  " + p;
    throw RuntimeError(
        "cannot find the effect module kestrivox.so; give it with --module PATH or "
        "KESTRIVOX_MODULE. Looked in:" +
        (tried.empty() ? std::string(" (executable location unknown)") : tried));
}

}  // namespace kestrivox::tools
