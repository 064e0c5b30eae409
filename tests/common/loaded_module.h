// Test fixture: the effect module opened with dlopen and one effect loaded in
// a reference host. Tests see `module()` and `host()`.
#ifndef KESTRIVOX_TESTS_COMMON_LOADED_MODULE_H
#define KESTRIVOX_TESTS_COMMON_LOADED_MODULE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/module_library.h"
#include "host/reference_host.h"

namespace kestrivox::testing {

// The module under test, or empty when this test binary was built without it.
inline std::string ModulePath() {
#ifdef KESTRIVOX_MODULE_PATH
    return KESTRIVOX_MODULE_PATH;
#else
    return {};
#endif
}

class LoadedModuleTest : public ::testing::Test {
protected:
    // Settings the host answers with during construction; override to change them.
    virtual void ConfigureHost(host::ReferenceHost& host) { (void)host; }

    void SetUp() override {
        std::string path = ModulePath();
        if (path.empty()) GTEST_SKIP() << "built without the effect module";
        std::string error;
        module_ = host::ModuleLibrary::Open(path, error);
        ASSERT_NE(module_, nullptr) << error;
        host_ = std::make_unique<host::ReferenceHost>();
        ConfigureHost(*host_);
        ASSERT_TRUE(host_->Load(*module_, error)) << error;
    }

    void TearDown() override {
        host_.reset();  // the effect goes before its library
        module_.reset();
    }

    host::ModuleLibrary& module() { return *module_; }
    host::ReferenceHost& host() { return *host_; }

private:
    std::unique_ptr<host::ModuleLibrary> module_;
    std::unique_ptr<host::ReferenceHost> host_;
};

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_COMMON_LOADED_MODULE_H
