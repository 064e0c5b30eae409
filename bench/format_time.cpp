/*
 * Scales a nanosecond count to a readable unit: 12340 is not below 1e4, so it prints as 12.34 us.
 */
#include "bench/format_time.h"

#include <cstdio>

namespace kestrivox::bench {

std::string FormatNs(double ns) {
    char buf[32];
    if (ns < 1e4)
        std::snprintf(buf, sizeof buf, "%.1f ns", ns);
    else if (ns < 1e7)
        std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
    return buf;
}

}  // namespace kestrivox::bench
