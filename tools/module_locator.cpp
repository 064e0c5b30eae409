#include "tools/module_locator.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "tools/cli_common.h"

namespace kestrivox::tools {

namespace {

// Directory of the running executable, with a trailing '/', or "" if unknown.
std::string ExecutableDirectory() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return "";
    path.resize(static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::vector<std::string> DefaultModuleLocations() {
    std::string here = ExecutableDirectory();
    if (here.empty()) return {};
    return {here + "../module/kestrivox.so", here + "../lib/kestrivox/kestrivox.so"};
}

ModuleChoice LocateModule(const std::optional<std::string>& option) {
    if (option) {
        if (option->empty()) throw UsageError("option '--module' needs a path");
        return {*option, "--module"};
    }
    const char* environment = std::getenv("KESTRIVOX_MODULE");
    if (environment != nullptr && environment[0] != '\0') return {environment, "KESTRIVOX_MODULE"};
    std::vector<std::string> places = DefaultModuleLocations();
    const char* sources[] = {"build tree", "installed"};
    for (std::size_t i = 0; i < places.size(); ++i)
        if (::access(places[i].c_str(), F_OK) == 0) {
            // Shown to the user, so without the "tools/../" detour.
            char resolved[PATH_MAX];
            std::string shown = ::realpath(places[i].c_str(), resolved) != nullptr ? resolved : places[i];
            return {shown, sources[i]};
        }
    std::string tried;
    for (const std::string& p : places) tried += "\n  " + p;
    throw RuntimeError("cannot find the effect module kestrivox.so; give it with --module PATH or "
                       "KESTRIVOX_MODULE. Looked in:" +
                       (tried.empty() ? std::string(" (executable location unknown)") : tried));
}

}  // namespace kestrivox::tools
