/*
 * Hands out samples in chunks: MemorySource copies from its vector and advances, and ReadFull
 * repeats short reads until the count is met or the source ends.
 */
#include "tools/signal_source.h"

#include <algorithm>

namespace kestrivox::tools {

int64_t MemorySource::Read(double* out, int64_t count) {
    // A negative count becomes 0 before the unsigned cast would make it huge.
    const std::size_t n = std::min(samples_.size() - position_, static_cast<std::size_t>(std::max<int64_t>(count, 0)));
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_), n, out);
    position_ += n;
    return static_cast<int64_t>(n);
}

int64_t ReadFull(SignalSource& source, double* out, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        int64_t got = source.Read(out + done, count - done);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

}  // namespace kestrivox::tools
