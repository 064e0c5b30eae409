// Loading a module through dlopen: the three exports resolved by name, the
// description, and clear errors for a missing file, a file that is no shared
// library and a library that lacks an export.
#include <gtest/gtest.h>

#include <string>

#include "host/module_library.h"
#include "host/reference_host.h"

namespace {

using kestrivox::host::DescriptionSentinel;
using kestrivox::host::ModuleLibrary;
using kestrivox::host::ReferenceHost;

// A successful open must leave the error text empty, so callers can print it on failure without
// leftovers.
TEST(ModuleLibrary, OpensAModuleAndResolvesItsThreeExports) {
    std::string error;
    auto module = ModuleLibrary::Open(ECHO_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(module->path(), ECHO_MODULE_PATH);
    EXPECT_NE(module->defProps(), nullptr);
    EXPECT_NE(module->loadEffect(), nullptr);
    EXPECT_NE(module->unloadEffect(), nullptr);
}

// The expected numbers mirror what the echo module's QZVORNDefProps writes. It skips word 2, so
// finding the sentinel there shows that the host filled the words beforehand and that the module's
// gap stays visible.
TEST(ModuleLibrary, DescribeReportsWhatDefPropsWrote) {
    std::string error;
    auto module = ModuleLibrary::Open(ECHO_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    auto d = module->Describe();
    EXPECT_EQ(d.name, "EchoTest");
    EXPECT_EQ(d.typeCode, 42);
    EXPECT_EQ(d.words[0], 1);
    EXPECT_EQ(d.words[1], 3);
    EXPECT_EQ(d.words[2], DescriptionSentinel) << "word 2 is the host's";
    EXPECT_EQ(d.words[3], 7);
    EXPECT_EQ(d.words[4], 1);
}

struct OpenFailure {
    const char* what;
    std::string path;
    // A part of the error text, not the whole of it; the path is checked separately for each case.
    std::string mustContain;
};

TEST(ModuleLibrary, FailuresNameThePathAndTheCause) {
    const OpenFailure cases[] = {
        {"missing file", std::string(NOT_A_LIBRARY_PATH) + ".missing", "No such file"},
        {"directory", TEST_DATA_DIR, "directory"},
        {"not a shared library", NOT_A_LIBRARY_PATH, "not a loadable shared library"},
        {"missing export", ECHO_NO_UNLOAD_PATH, "does not export 'UnLoadEffect'"},
    };
    for (const OpenFailure& c : cases) {
        // Declared inside the loop so that the message of an earlier case cannot satisfy the
        // search.
        std::string error;
        auto module = ModuleLibrary::Open(c.path, error);
        EXPECT_EQ(module, nullptr) << c.what;
        EXPECT_NE(error.find(c.mustContain), std::string::npos) << c.what << ": \"" << error << "\"";
        EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": the error names the path";
    }
}

// Unloading the first effect must neither unmap the library nor disturb the second one, so the
// second is called again afterwards.
TEST(ModuleLibrary, TheSameLibraryServesSeveralEffects) {
    std::string error;
    auto module = ModuleLibrary::Open(ECHO_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    ReferenceHost first, second;
    ASSERT_TRUE(first.Load(*module, error)) << error;
    ASSERT_TRUE(second.Load(*module, error)) << error;
    EXPECT_NE(first.effect(), second.effect());
    EXPECT_EQ(first.EffectName(), "EchoTest");
    first.Unload();
    EXPECT_EQ(first.effect(), nullptr);
    EXPECT_EQ(second.EffectName(), "EchoTest");
}

TEST(ModuleLibrary, LoadPassesTheTwoHostParameters) {
    std::string error;
    auto module = ModuleLibrary::Open(ECHO_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    ReferenceHost host;
    // Two different values, one of them negative, would reveal swapped parameters or a lost sign.
    ASSERT_TRUE(host.Load(*module, error, 17, -4)) << error;
    EXPECT_EQ(host.effect()->hostParam1, 17);
    EXPECT_EQ(host.effect()->hostParam2, -4);
    EXPECT_EQ(host.effect()->hostCallback, &ReferenceHost::Callback);
}

// This form of Load takes the entry points directly, so a failing LoadEffect can be played without
// building another library. After the failure the host must hold no effect.
TEST(ReferenceHost, ReportsALoadEffectThatReturnsNull) {
    ReferenceHost host;
    std::string error;
    // The return type is spelled out because a bare nullptr would give the lambda the type
    // std::nullptr_t, and it could then not convert to the function pointer. Both lambdas capture
    // nothing for the same conversion.
    auto failing = [](HostCallback, int32_t, int32_t) -> QZEffect* { return nullptr; };
    auto unload = [](QZEffect*) -> int32_t { return 1; };
    EXPECT_FALSE(host.Load(failing, unload, error));
    EXPECT_NE(error.find("LoadEffect returned no effect"), std::string::npos) << error;
    EXPECT_EQ(host.effect(), nullptr);
}

}  // namespace
