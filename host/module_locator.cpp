/*
 * Picks the module file to load: an explicit choice first, then the environment variable, then the
 * default places around an anchor folder. ExecutableDirectory and DirectoryOfCode supply that
 * anchor; both end in FolderOf, so it carries a trailing slash, or is empty when unknown. Only the
 * default places are tested for existence.
 */
#include "host/module_locator.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrivox::host {

namespace {

// Keeps the slash because callers append a file name directly: "/opt/bin/tool" gives "/opt/bin/",
// and a bare "tool" gives "./".
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

std::vector<std::string> DefaultModuleLocations(const std::string& anchorDirectory) {
    if (anchorDirectory.empty()) return {};
    const std::string name = ModuleFileName;
    return {anchorDirectory + name, anchorDirectory + "../module/" + name,
            anchorDirectory + "../lib/kestrivox/" + name};
}

ModuleLocation LocateModule(const std::optional<std::string>& choice, const std::string& anchorDirectory) {
    if (choice) return {*choice, "caller", true, {}};
    const char* environment = std::getenv(ModuleEnvironmentVariable);
    if (environment != nullptr && environment[0] != '\0') return {environment, ModuleEnvironmentVariable, true, {}};
    // These labels pair by index with the entries of DefaultModuleLocations, so the two lists must
    // change together.
    const char* sources[] = {"beside the host", "build tree", "installed"};
    ModuleLocation result;
    result.tried = DefaultModuleLocations(anchorDirectory);
    for (std::size_t i = 0; i < result.tried.size(); ++i)
        if (::access(result.tried[i].c_str(), F_OK) == 0) {
            result.path = result.tried[i];
            result.source = sources[i];
            result.found = true;
            return result;
        }
    result.path = result.tried.empty() ? std::string(ModuleFileName) : result.tried.front();
    return result;
}

std::string ExecutableDirectory() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return "";
    // readlink writes no terminating zero; its count alone says where the path ends.
    path.resize(static_cast<std::size_t>(n));
    return FolderOf(path);
}

std::string DirectoryOfCode(const void* code) {
    Dl_info info{};
    link_map* holder = nullptr;
    if (::dladdr1(code, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 || holder == nullptr) return "";
    // The executable's own entry has no name (the loader would report argv[0], which need not be a path).
    if (holder->l_name == nullptr || holder->l_name[0] == '\0') return ExecutableDirectory();
    return FolderOf(holder->l_name);
}

}  // namespace kestrivox::host
