// The per-thread message behind kestrivox_last_error(), and the guard that
// keeps every exception inside the C API.
#ifndef KESTRIVOX_CAPI_LAST_ERROR_H
#define KESTRIVOX_CAPI_LAST_ERROR_H

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "capi/kestrivox_host_c.h"

namespace kestrivox::capi {

// Records `message` as this thread's last error and returns `status`.
int32_t Fail(int32_t status, const char* message) noexcept;
int32_t Fail(int32_t status, const std::string& message) noexcept;
const char* LastError() noexcept;

// Runs `body` (returning a status) and turns any exception into a status and message.
template <class Body>
int32_t Guarded(const char* what, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Fail(KestrivoxErrNoMemory, std::string(what) + ": out of memory");
    } catch (const std::exception& e) {
        return Fail(KestrivoxErrInternal, std::string(what) + ": " + e.what());
    } catch (...) {
        return Fail(KestrivoxErrInternal, std::string(what) + ": unknown failure");
    }
}

}  // namespace kestrivox::capi

#endif  // KESTRIVOX_CAPI_LAST_ERROR_H
