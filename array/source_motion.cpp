/*
 * Stateless sweep arithmetic: BlocksPerStepFor turns a speed into a period, AdvanceBlockCounter
 * counts blocks against it, and SweepTarget gives the next position.
 */
#include "array/source_motion.h"

namespace kestrivox::array {

double ClampDirection(double degrees) {
    // Both comparisons are false for a NaN, so it reaches the last return.
    if (degrees < DirectionMinDeg) {
        return DirectionMinDeg;
    }
    if (degrees > DirectionMaxDeg) {
        return DirectionMaxDeg;
    }
    return degrees;
}

double DirectionRadians(double degrees) { return degrees * Pi / 180.0; }

double SweepTarget(double directionDeg) {
    return directionDeg < DirectionMaxDeg ? directionDeg + 1.0 : DirectionMinDeg;
}

bool SweepStepDue(int32_t motionSpeed, bool stepOwed) { return motionSpeed != SpeedNone && stepOwed; }

double BlocksPerStepFor(int32_t motionSpeed, double current) {
    switch (motionSpeed) {
        case SpeedNone: return 0.0;
        case SpeedSlow: return 25.0;
        case SpeedMedium: return 13.0;
        case SpeedFast: return 5.0;
        default: return current;
    }
}

int32_t AdvanceBlockCounter(int32_t blockCounter, double blocksPerStep) {
    // The period is at most 25, so the guard only keeps the arithmetic defined.
    const int32_t next = blockCounter < INT32_MAX ? blockCounter + 1 : 0;
    // With a period of 5 the counter runs 1, 2, 3, 4, 0; with 0 (sweep off) it stays at 0.
    return static_cast<double>(next) >= blocksPerStep ? 0 : next;
}

}  // namespace kestrivox::array
