/*
 * Redraws a single stderr line by starting each print with a carriage return. Update prints only
 * when the whole percentage changes, and Finish, which the destructor also runs, ends the line if
 * one was drawn.
 */
#include "tools/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace kestrivox::tools {

// A total or rate below 1 is raised to 1 because Update divides by both.
ProgressBar::ProgressBar(int64_t total, int32_t rate, bool enabled)
    : total_(std::max<int64_t>(total, 1)), rate_(rate > 0 ? rate : 1), enabled_(enabled) {}

ProgressBar::~ProgressBar() { Finish(); }

bool ProgressBar::Wanted(int64_t inputSamples, int32_t rate, bool quiet) {
    if (quiet || rate <= 0 || ::isatty(STDERR_FILENO) == 0) return false;
    return static_cast<double>(inputSamples) / rate > MinSeconds;
}

void ProgressBar::Update(int64_t done) {
    if (!enabled_) return;
    done = std::clamp<int64_t>(done, 0, total_);
    int percent = static_cast<int>(done * 100 / total_);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    constexpr int Width = 40;
    char bar[Width + 1];
    int filled = percent * Width / 100;
    // 50% gives 20 '=' and then '>'; at 100% `filled` is 40, so no '>' appears.
    for (int i = 0; i < Width; ++i) bar[i] = i < filled ? '=' : (i == filled ? '>' : ' ');
    bar[Width] = '\0';
    std::fprintf(stderr, "\rkestrivox: processing [%s] %3d%%  %.1f s of %.1f s", bar, percent,
                 static_cast<double>(done) / rate_, static_cast<double>(total_) / rate_);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (!drawn_) return;
    std::fputc('\n', stderr);
    drawn_ = false;
}

}  // namespace kestrivox::tools
