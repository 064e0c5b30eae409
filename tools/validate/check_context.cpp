/*
 * Holds the inputs of a check and writes its outcome into the CheckStatus it was given. Step
 * overwrites the current position, Fail counts a failure and appends its message with that
 * position, and Summary fills the same detail text only while nothing has failed. Text too long
 * for the fixed buffers is cut.
 */
#include "tools/validate/check_context.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kestrivox::validate {

CheckContext::CheckContext(std::string modulePath, uint64_t seed, int level, CheckStatus* status)
    : modulePath_(std::move(modulePath)), seed_(seed), level_(level), status_(status) {}

int64_t CheckContext::Scaled(int64_t atOne, int64_t atFive) const {
    if (level_ <= 1) return atOne;
    if (level_ >= 5) return atFive;
    const double t = (level_ - 1) / 4.0;
    // Interpolates geometrically, so each level multiplies by the same factor: 100 and 10000 give
    // 1000 at level 3. atOne is a divisor and must not be zero.
    const double value = static_cast<double>(atOne) * std::pow(static_cast<double>(atFive) / atOne, t);
    return static_cast<int64_t>(std::llround(value));
}

void CheckContext::Step(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(status_->step, sizeof status_->step, format, args);
    va_end(args);
}

void CheckContext::Append(const char* text) {
    const std::size_t used = strnlen(status_->detail, sizeof status_->detail);
    // Once the buffer is full, further messages are dropped.
    if (used + 1 >= sizeof status_->detail) return;
    std::snprintf(status_->detail + used, sizeof status_->detail - used, "%s%s", used == 0 ? "" : "\n", text);
}

void CheckContext::Fail(const char* format, ...) {
    ++status_->failures;
    if (summarySet_) {  // a failure replaces the summary of a pass
        status_->detail[0] = '\0';
        summarySet_ = false;
    }
    // The first few failures are kept in full; the count says how many followed.
    if (status_->failures > 6) return;
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char line[1600];
    if (status_->step[0] != '\0') {
        std::snprintf(line, sizeof line, "%s [at: %s]", message, status_->step);
    } else {
        std::snprintf(line, sizeof line, "%s", message);
    }
    Append(line);
}

void CheckContext::Summary(const char* format, ...) {
    if (failed()) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(status_->detail, sizeof status_->detail, format, args);
    va_end(args);
    // Tells a later Fail that detail holds a pass summary, which it must clear before appending.
    summarySet_ = true;
}

std::unique_ptr<host::ModuleLibrary> CheckContext::OpenModule() {
    std::string error;
    // Set first so that a failed open is recorded together with the path; the caller then gets
    // null.
    Step("opening %s", modulePath_.c_str());
    std::unique_ptr<host::ModuleLibrary> module = host::ModuleLibrary::Open(modulePath_, error);
    if (module == nullptr) Fail("%s", error.c_str());
    return module;
}

}  // namespace kestrivox::validate
