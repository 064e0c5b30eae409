#include "host/module_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

namespace kestrivox::host {

namespace {

// dlerror() text, or a fallback when the loader gave none.
std::string LoaderMessage() {
    const char* message = dlerror();
    return message != nullptr ? message : "unknown loader error";
}

}  // namespace

std::unique_ptr<ModuleLibrary> ModuleLibrary::Open(const std::string& path, std::string& error) {
    // Tell "no such file" apart from "not a library" before the loader mixes them.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot open module '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "cannot open module '" + path + "': it is a directory";
        return nullptr;
    }
    // dlopen searches the library path for a bare name; a path we checked must be used as given.
    std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    void* handle = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "'" + path + "' is not a loadable shared library: " + LoaderMessage();
        return nullptr;
    }

    std::unique_ptr<ModuleLibrary> module(new ModuleLibrary());
    module->path_ = path;
    module->handle_ = handle;
    struct Export {
        const char* name;
        void** slot;
    };
    void* found[3] = {nullptr, nullptr, nullptr};
    const Export exports[3] = {
        {ExportDefProps, &found[0]}, {ExportLoadEffect, &found[1]}, {ExportUnLoadEffect, &found[2]}};
    for (const Export& e : exports) {
        dlerror();
        *e.slot = dlsym(handle, e.name);
        if (*e.slot == nullptr) {
            error = "module '" + path + "' does not export '" + e.name + "'";
            return nullptr;  // the destructor closes the handle
        }
    }
    module->defProps_ = reinterpret_cast<DefPropsFn>(found[0]);
    module->loadEffect_ = reinterpret_cast<LoadEffectFn>(found[1]);
    module->unloadEffect_ = reinterpret_cast<UnLoadEffectFn>(found[2]);
    return module;
}

ModuleLibrary::~ModuleLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

ModuleDescription ModuleLibrary::Describe() const {
    ModuleDescription d;
    char name[12];
    std::memset(name, 0, sizeof name);
    int32_t typeCode = 0;
    int32_t words[5];
    for (int32_t& w : words) w = DescriptionSentinel;
    defProps_(name, &typeCode, words);
    std::memcpy(d.rawName.data(), name, sizeof name);
    d.name.assign(name, strnlen(name, sizeof name));
    d.typeCode = typeCode;
    for (int i = 0; i < 5; ++i) d.words[i] = words[i];
    return d;
}

}  // namespace kestrivox::host
