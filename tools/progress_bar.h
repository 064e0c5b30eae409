// A one-line progress bar on stderr, redrawn in place.
#ifndef KESTRIVOX_TOOLS_PROGRESS_BAR_H
#define KESTRIVOX_TOOLS_PROGRESS_BAR_H

#include <cstdint>

namespace kestrivox::tools {

class ProgressBar {
public:
    // Draws nothing unless `enabled`; `total` is in samples at `rate`.
    ProgressBar(int64_t total, int32_t rate, bool enabled);
    ~ProgressBar();  // ends the line if anything was drawn
    void Update(int64_t done);
    void Finish();

    // The usual rule: stderr is a terminal, --quiet not given, and the input
    // lasts longer than `MinSeconds`.
    static constexpr double MinSeconds = 5.0;
    static bool Wanted(int64_t inputSamples, int32_t rate, bool quiet);

private:
    int64_t total_;
    int32_t rate_;
    bool enabled_;
    int lastPercent_ = -1;
    bool drawn_ = false;
};

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_PROGRESS_BAR_H
