#include "tools/validate/sweep_model.h"

#include "reference/stream_model.h"

namespace kestrivox::validate {

using reference::BlockLength;

double BlocksPerStep(int32_t speed, double current) {
    switch (speed) {
        case 0: return 0.0;
        case 1: return 25.0;
        case 2: return 13.0;
        case 3: return 5.0;
        default: return current;
    }
}

double SweepTarget(double directionDeg) {
    if (directionDeg >= 90.0) return -90.0;
    // The effect clamps what the step asks for: 89.5 goes to 90, not 90.5.
    return directionDeg + 1.0 > 90.0 ? 90.0 : directionDeg + 1.0;
}

void SweepModel::SpeedChanged(int32_t speed) {
    blocksPerStep_ = BlocksPerStep(speed, blocksPerStep_);
    counter_ = 0;
    owed_ = true;
}

void SweepModel::Reset() {
    counter_ = 0;
    owed_ = true;
}

void SweepModel::Call(int32_t speed, int32_t fill, int32_t frames, std::vector<int32_t>& offsets) {
    offsets.clear();
    // An owed step is made at the start of any call, one of 0 frames too.
    if (speed != 0 && owed_) {
        offsets.push_back(0);
        owed_ = false;
    }
    for (int64_t end = reference::BlockLength - fill; end <= frames; end += reference::BlockLength) {
        ++counter_;
        if (static_cast<double>(counter_) >= blocksPerStep_) {
            counter_ = 0;
            owed_ = true;
        }
        if (end < frames && speed != 0 && owed_) {
            offsets.push_back(static_cast<int32_t>(end));
            owed_ = false;
        }
    }
}

}  // namespace kestrivox::validate
