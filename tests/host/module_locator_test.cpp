// The one rule by which the tool, the C API and Python find the module: an explicit choice, then
// $KESTRIVOX_MODULE, then beside / build tree / installed relative to the hosting binary's folder.
#include "host/module_locator.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kestrivox::host {
namespace {

// A scratch tree root/{bin,lib/kestrivox,module} with the anchor at root/bin/, and the environment
// variable unset for the test's length.
class ModuleLocatorTest : public ::testing::Test {
protected:
    // The variable is saved before it is unset, since the pointer from getenv must not be relied
    // on afterwards. Clearing it matters because a value set by the developer would win over the
    // default places under test.
    void SetUp() override {
        const char* saved = std::getenv(ModuleEnvironmentVariable);
        if (saved != nullptr) saved_ = saved, hadEnvironment_ = true;
        ASSERT_EQ(unsetenv(ModuleEnvironmentVariable), 0);
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kestrivox_locator_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Parents come before children, as mkdir creates one level at a time.
        for (const char* dir : {"/bin", "/lib", "/lib/kestrivox", "/module"})
            ASSERT_EQ(::mkdir((root_ + dir).c_str(), 0755), 0);
    }
    // rmdir removes empty directories alone, so the files go first, then the folders from the
    // inside out; the empty string at the end stands for the root itself.
    void TearDown() override {
        for (const std::string& file : made_) std::remove(file.c_str());
        for (const char* dir : {"/module", "/lib/kestrivox", "/lib", "/bin", ""}) ::rmdir((root_ + dir).c_str());
        if (hadEnvironment_) setenv(ModuleEnvironmentVariable, saved_.c_str(), 1);
    }
    // The path is relative to the scratch root. An empty file will do, because these tests locate
    // the module and do not load it; the name is remembered for TearDown.
    void Make(const std::string& relative) {
        std::string path = root_ + "/" + relative;
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr) << path;
        std::fclose(f);
        made_.push_back(path);
    }
    // The trailing slash is required, since the expected locations are built by appending file
    // names directly.
    std::string anchor() const { return root_ + "/bin/"; }

    std::string root_;
    std::vector<std::string> made_;
    std::string saved_;
    // Tells a variable that was set to an empty string from one that was not set, which saved_
    // alone could not do.
    bool hadEnvironment_ = false;
};

TEST_F(ModuleLocatorTest, FirstExistingDefaultPlaceWins) {
    EXPECT_EQ(DefaultModuleLocations(anchor()),
              (std::vector<std::string>{anchor() + "kestrivox.so", anchor() + "../module/kestrivox.so",
                                        anchor() + "../lib/kestrivox/kestrivox.so"}));
    struct Case {
        std::vector<std::string> files;
        std::string source, path;
    } cases[] = {
        {{"lib/kestrivox/kestrivox.so"}, "installed", "../lib/kestrivox/kestrivox.so"},
        {{"module/kestrivox.so"}, "build tree", "../module/kestrivox.so"},
        {{"bin/kestrivox.so"}, "beside the host", "kestrivox.so"},
    };
    // Each case adds its file to the ones before, so the later, earlier-searched place must take over.
    for (const Case& c : cases) {
        for (const std::string& f : c.files) Make(f);
        // No explicit choice is passed and the environment variable is unset, so the default
        // places decide.
        ModuleLocation where = LocateModule(std::nullopt, anchor());
        EXPECT_TRUE(where.found) << c.source;
        EXPECT_EQ(where.source, c.source);
        // The path keeps its "../" part as written; the comparison is by text, not by the resolved
        // file.
        EXPECT_EQ(where.path, anchor() + c.path);
        // The full list of places is reported even when the first one already matched.
        EXPECT_EQ(where.tried, DefaultModuleLocations(anchor()));
    }
}

// With no file made, the result still carries a usable path for an error message. An empty anchor
// leaves nothing to build locations from, so the list stays empty.
TEST_F(ModuleLocatorTest, NothingFoundNamesTheFirstPlaceAndListsAll) {
    ModuleLocation where = LocateModule(std::nullopt, anchor());
    EXPECT_FALSE(where.found);
    EXPECT_EQ(where.path, anchor() + "kestrivox.so");
    EXPECT_EQ(where.tried.size(), 3u);
    ModuleLocation nowhere = LocateModule(std::nullopt, "");
    EXPECT_FALSE(nowhere.found);
    EXPECT_TRUE(nowhere.tried.empty());
}

TEST_F(ModuleLocatorTest, ExplicitChoicesComeFirstAndAreTakenAsGiven) {
    // A real file in a default place shows that the explicit choices win even though the search
    // would have succeeded.
    Make("module/kestrivox.so");
    ASSERT_EQ(setenv(ModuleEnvironmentVariable, "/no/such/env.so", 1), 0);
    ModuleLocation fromEnvironment = LocateModule(std::nullopt, anchor());
    EXPECT_EQ(fromEnvironment.path, "/no/such/env.so");  // not checked: the loader's error names it
    EXPECT_EQ(fromEnvironment.source, "KESTRIVOX_MODULE");
    // The environment variable is still set here, so this also proves that the caller's choice
    // outranks it.
    ModuleLocation fromCaller = LocateModule(std::string("/no/such/arg.so"), anchor());
    EXPECT_EQ(fromCaller.path, "/no/such/arg.so");
    EXPECT_EQ(fromCaller.source, "caller");
    ASSERT_EQ(setenv(ModuleEnvironmentVariable, "", 1), 0);  // empty: as if unset
    EXPECT_EQ(LocateModule(std::nullopt, anchor()).source, "build tree");
}

// The address of a function linked into the test must lead to the executable's folder, and one
// from a loaded library to that library's folder.
TEST(ModuleLocatorAnchor, CodeInTheExecutableOrInALoadedLibrary) {
    std::string executable = ExecutableDirectory();
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ(executable.back(), '/');
    EXPECT_EQ(DirectoryOfCode(reinterpret_cast<const void*>(&ExecutableDirectory)), executable);
    void* library = dlopen(ECHO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    std::string path = ECHO_MODULE_PATH;
    // Cutting after the last slash keeps it, so "/a/b/echo.so" gives "/a/b/". The symbol has to be
    // looked up and used before dlclose, while the library is still mapped.
    EXPECT_EQ(DirectoryOfCode(dlsym(library, "LoadEffect")), path.substr(0, path.rfind('/') + 1));
    dlclose(library);
}

}  // namespace
}  // namespace kestrivox::host
