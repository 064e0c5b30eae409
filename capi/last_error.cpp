#include "capi/last_error.h"

#include <cstring>

namespace kestrivox::capi {

namespace {

// A fixed buffer: recording an error must not itself fail on allocation.
constexpr std::size_t MessageBytes = 1024;
thread_local char lastError[MessageBytes] = "";

}  // namespace

int32_t Fail(int32_t status, const char* message) noexcept {
    if (message == nullptr) message = "unknown failure";
    std::strncpy(lastError, message, MessageBytes - 1);
    lastError[MessageBytes - 1] = '\0';
    return status;
}

int32_t Fail(int32_t status, const std::string& message) noexcept { return Fail(status, message.c_str()); }

const char* LastError() noexcept { return lastError; }

}  // namespace kestrivox::capi

extern "C" const char* kestrivox_last_error(void) { return kestrivox::capi::LastError(); }
