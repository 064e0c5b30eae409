// The shared library's surface: exactly three exports, the description
// record, null arguments, and no FFTW among its dependencies.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "host/module_library.h"
#include "tests/module/effect_fixture.h"

namespace {

using kestrivox::testing::ModulePath;

// Looks at the built module from several sides: nm reads the symbol table of the file on disk, the
// entry points are called without creating an effect, and the dynamic loader is asked what it has
// mapped. SetUp skips or fails before a test body runs without a module, so the bodies use module_
// unchecked. The name copy made by an effect object needs a host, hence the second fixture.
class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
        std::string error;
        module_ = kestrivox::host::ModuleLibrary::Open(ModulePath(), error);
        ASSERT_NE(module_, nullptr) << error;
    }
    std::unique_ptr<kestrivox::host::ModuleLibrary> module_;
};

TEST_F(Exports, DynamicSymbolTableHoldsExactlyTheThreeEntryPoints) {
    const std::string command = "nm -D --defined-only '" + ModulePath() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << command;
    std::set<std::string> names;
    std::array<char, 1024> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
        // "<address> <type> <name>"; version nodes have no name of interest.
        char address[128], type[8], name[512];
        // The widths are one less than the arrays, leaving room for the terminating zero. A line
        // with fewer than three fields is passed over.
        if (std::sscanf(line.data(), "%127s %7s %511s", address, type, name) == 3) {
            std::string n = name;
            const std::size_t at = n.find('@');
            // Cuts a version suffix: "LoadEffect@@V1" has its first '@' at 10 and is stored as
            // "LoadEffect".
            names.insert(at == std::string::npos ? n : n.substr(0, at));
        }
    }
    // popen succeeds once the shell starts, so a missing or failing nm shows up only in this exit
    // status, not as an unexplained empty set.
    ASSERT_EQ(pclose(pipe), 0) << command << " failed";
    EXPECT_EQ(names, (std::set<std::string>{"LoadEffect", "QZVORNDefProps", "UnLoadEffect"}));
}

TEST_F(Exports, DescriptionRecord) {
    const kestrivox::host::ModuleDescription d = module_->Describe();
    const std::array<char, 12> want = {'K', 'e', 's', 't', 'r', 'i', 'v', 'o', 'x', 0, 0, 0};
    EXPECT_EQ(d.rawName, want);
    EXPECT_EQ(d.name, "Kestrivox");
    EXPECT_EQ(d.typeCode, 75);
    EXPECT_EQ(d.words[0], 1);
    EXPECT_EQ(d.words[1], 5);
    EXPECT_EQ(d.words[2], kestrivox::host::DescriptionSentinel) << "word 2 belongs to the host";
    EXPECT_EQ(d.words[3], 7);
    EXPECT_EQ(d.words[4], 1);
}

TEST_F(Exports, DefPropsWritesTwelveNameBytesAndAcceptsNullArguments) {
    std::array<char, 16> name;
    name.fill('#');
    int32_t type = -1;
    module_->defProps()(name.data(), &type, nullptr);
    // memcmp, because a string comparison would stop at the first zero and miss the other two
    // padding bytes.
    EXPECT_EQ(std::memcmp(name.data(), "Kestrivox\0\0\0", 12), 0);
    EXPECT_EQ(std::string(name.data() + 12, 4), "####") << "wrote past the 12-byte name buffer";
    EXPECT_EQ(type, 75);
    // Null name or type code: the rest is still written, nothing crashes.
    std::array<int32_t, 5> words = {9, 9, 9, 9, 9};
    // None of the expected values is 9, so a 9 left at index 2 proves that word was not written
    // and the others were.
    module_->defProps()(nullptr, nullptr, words.data());
    EXPECT_EQ(words, (std::array<int32_t, 5>{1, 5, 9, 7, 1}));
}

TEST_F(Exports, UnloadOfNullIsOne) { EXPECT_EQ(module_->unloadEffect()(nullptr), 1); }

int CountFftwObjects(dl_phdr_info* info, std::size_t, void* data) {
    if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "fftw") != nullptr) {
        ++*static_cast<int*>(data);
    }
    // Zero keeps dl_iterate_phdr going; any other value would end the walk early.
    return 0;
}

TEST_F(Exports, ModuleDoesNotBringInFftw) {
    int fftw = 0;
    // The walk covers the whole process, so the test program must not load a shared FFTW itself.
    dl_iterate_phdr(CountFftwObjects, &fftw);
    EXPECT_EQ(fftw, 0) << "a loaded object named *fftw* came with the module";
}

// GetEffectName makes the same 12-byte copy.
class EffectName : public kestrivox::testing::EffectTest {};

TEST_F(EffectName, TwelveBytes) {
    std::array<char, 16> name;
    name.fill('#');
    effect().GetEffectName(name.data());
    EXPECT_EQ(std::memcmp(name.data(), "Kestrivox\0\0\0", 12), 0);
    EXPECT_EQ(std::string(name.data() + 12, 4), "####");
    effect().GetEffectName(nullptr);  // ignored
    EXPECT_EQ(host().EffectName(), "Kestrivox");
}

}  // namespace
