// Source direction and the circular sweep: clamping, the degree-to-radian
// conversion, the sweep's next position and the block counter that paces it.
// Plain functions over the values the effect object keeps.
#ifndef KESTRIVOX_ARRAY_SOURCE_MOTION_H
#define KESTRIVOX_ARRAY_SOURCE_MOTION_H

#include <cstdint>

namespace kestrivox::array {

inline constexpr double DirectionMinDeg = -90.0;
inline constexpr double DirectionMaxDeg = 90.0;
inline constexpr double Pi = 3.141592653589793;

// Sweep speeds as the property list stores them.
inline constexpr int32_t SpeedNone = 0;
inline constexpr int32_t SpeedSlow = 1;
inline constexpr int32_t SpeedMedium = 2;
inline constexpr int32_t SpeedFast = 3;

// -90 to 90 degrees; infinities clamp to the nearer end. A NaN is the caller's
// to reject (it passes through unchanged).
double ClampDirection(double degrees);

// degrees x pi / 180, multiplied in that order.
double DirectionRadians(double degrees);

// Where one sweep step moves the source: one degree on, or back to -90 from 90.
double SweepTarget(double directionDeg);

// A step is due when the sweep is on and one is owed: the sweep has just been
// started or restarted, or a cycle of blocksPerStep blocks has completed since
// the last step. The step is made before the next block's first sample is
// gathered, so the rate follows the block count whatever the host's frame.
bool SweepStepDue(int32_t motionSpeed, bool stepOwed);

// Completed blocks between two steps for a speed: 0, 25, 13 or 5; any other
// speed keeps `current`.
double BlocksPerStepFor(int32_t motionSpeed, double current);

// The counter after one more completed block: it returns to 0 as soon as it
// reaches blocksPerStep, which completes a cycle and owes the next step.
int32_t AdvanceBlockCounter(int32_t blockCounter, double blocksPerStep);

}  // namespace kestrivox::array

#endif  // KESTRIVOX_ARRAY_SOURCE_MOTION_H
