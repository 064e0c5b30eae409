// The sweep's timing as the effect must keep it, stated apart from the effect:
// one step when the sweep starts (a speed change or a reset), then one for
// each cycle of blocks-per-step completed blocks, made before the next block's
// first sample is gathered, whatever the host's frame size.
#ifndef KESTRIVOX_TOOLS_VALIDATE_SWEEP_MODEL_H
#define KESTRIVOX_TOOLS_VALIDATE_SWEEP_MODEL_H

#include <cstdint>
#include <vector>

namespace kestrivox::validate {

// Completed blocks between two steps for a speed: 0 (None), 25 (Slow), 13
// (Medium), 5 (Fast); any other speed keeps `current`.
double BlocksPerStep(int32_t speed, double current);

// Where one step moves the source: one degree on (at most to 90), or from 90
// back to -90.
double SweepTarget(double directionDeg);

class SweepModel {
public:
    // A write of the speed property that changed it; the next call steps.
    void SpeedChanged(int32_t speed);
    // A new stream; the next call steps.
    void Reset();

    // The steps of one Process call of `frames` samples that finds `fill`
    // samples already in the current block, at speed `speed`: their offsets
    // into the call (0: before the first sample; b: right after the block that
    // completed at offset b) in `offsets`, which is cleared first. Advances the
    // model past the call.
    void Call(int32_t speed, int32_t fill, int32_t frames, std::vector<int32_t>& offsets);

    double blocksPerStep() const { return blocksPerStep_; }

private:
    double blocksPerStep_ = 0.0;  // the effect starts with the sweep off
    int64_t counter_ = 0;         // completed blocks since the last cycle ended
    bool owed_ = true;            // a step is due before the next sample
};

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_SWEEP_MODEL_H
