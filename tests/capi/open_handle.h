// A test fixture holding one C API handle on the module under test, opened at
// 48 kHz with 1024-sample frames and closed at the end of the test.
#ifndef KESTRIVOX_TESTS_CAPI_OPEN_HANDLE_H
#define KESTRIVOX_TESTS_CAPI_OPEN_HANDLE_H

#include <gtest/gtest.h>

#include <cstdint>

#include "capi/kestrivox_host_c.h"
#include "tests/common/loaded_module.h"

namespace kestrivox::testing {

class OpenHandle : public ::testing::Test {
protected:
    static constexpr int32_t Rate = 48000;

    void SetUp() override {
        if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
        host_ = kestrivox_open(ModulePath().c_str(), Rate, 1024);
        ASSERT_NE(host_, nullptr) << kestrivox_last_error();
    }
    void TearDown() override { kestrivox_close(host_); }

    KestrivoxHost* host_ = nullptr;
};

}  // namespace kestrivox::testing

#endif  // KESTRIVOX_TESTS_CAPI_OPEN_HANDLE_H
