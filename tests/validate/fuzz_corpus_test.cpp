// The fuzz targets' corpora replayed in every build (GCC, i386, the
// sanitizers): each file once through the same driver that libFuzzer runs,
// so a case that once failed stays a regression test outside fuzz/run too.
// A failed check inside a driver aborts, which fails this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/loaded_module.h"

extern "C" int EffectOpsFuzzInitialize(int* argc, char*** argv);
extern "C" int EffectOpsFuzzOne(const uint8_t* data, size_t size);
extern "C" int FftApiFuzzOne(const uint8_t* data, size_t size);

namespace kestrivox::testing {
namespace {

std::vector<std::filesystem::path> CorpusFiles(const char* target) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(FUZZ_CORPUS_DIR) / target)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCorpus, EffectOperations) {
    if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
    EffectOpsFuzzInitialize(nullptr, nullptr);
    const auto files = CorpusFiles("effect_ops");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> data = ReadFile(file);
        EXPECT_EQ(EffectOpsFuzzOne(data.data(), data.size()), 0);
    }
}

TEST(FuzzCorpus, FftApi) {
    const auto files = CorpusFiles("fft_api");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> data = ReadFile(file);
        EXPECT_EQ(FftApiFuzzOne(data.data(), data.size()), 0);
    }
}

}  // namespace
}  // namespace kestrivox::testing
