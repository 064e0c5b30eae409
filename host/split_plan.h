// How the hosts simulate an array whose delays do not fit the effect's filters.
//
// The effect's 1024-tap filters hold delays from -512 to 511 samples, and they
// are accurate well inside that window only: with noise up to 0.9 of Nyquist
// and the worst fraction (half a sample) the relative rms error is about
// -62 dB at delays up to 64 samples, -61 dB at 128, -58 dB at 256, -55 dB at
// 320, -45 dB at 450 and -33 dB at 500.
//
// An array whose delays all stay within SubArraySpan samples runs on one
// effect instance, exactly as the effect alone does. A larger array is split
// into sub-arrays of consecutive microphones, as few as keep every delay
// relative to the sub-array's first microphone within SubArraySpan, all of
// the same size but the last. Each sub-array's instance hears the input
// delayed by its first microphone's delay: the whole samples by a delay line
// in the host, the fraction by an effect instance of two microphones whose
// microphone 1 sits at that fraction. A sub-array of one microphone needs no
// instance of its own. Every output keeps the effect's convention (the input
// delayed by 1536 samples plus the microphone's own delay) on a stream that
// lags `extraLatency` samples more; hosts that hold the whole signal drop
// those samples.
//
// A sweeping source runs on one instance (its delays change at every step);
// it is refused when the delays it reaches at 90 degrees exceed the window.
#ifndef KESTRIVOX_HOST_SPLIT_PLAN_H
#define KESTRIVOX_HOST_SPLIT_PLAN_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/effect_facts.h"

namespace kestrivox::host {

// Largest delay, in samples, that an effect instance is given to simulate
// across one (sub-)array: about -58 dB at the worst fraction.
inline constexpr double SubArraySpan = 256.0;
// The window the filters hold at all (a sweep may use all of it).
inline constexpr double FilterWindowLimit = static_cast<double>(FilterHalfWidth - 1);

// The array as the effect holds it (after its clamping).
struct ArrayGeometry {
    int32_t mics = 4;
    double spacing = 0.01;      // metres
    double directionDeg = 0.0;  // degrees
    int32_t rate = 48000;       // Hz
    bool sweeping = false;      // the effect moves the source itself
    int32_t frameSize = 1024;   // samples per Process call, for the memory estimate
};

struct SubArrayPlan {
    int32_t firstMic = 0;
    int32_t micCount = 0;
    double firstDelay = 0.0;        // the first microphone's delay behind microphone 0, samples (signed)
    int64_t wholeDelay = 0;         // its whole samples (floor, or the nearest integer when whole)
    double fraction = 0.0;          // firstDelay - wholeDelay, in [0, 1); 0 when whole
    int64_t lineDelay = 0;          // samples the host's delay line delays this sub-array's feed
    bool fractionInstance = false;  // a two-microphone instance applies the fraction
    bool arrayInstance = false;     // an instance of micCount microphones (not needed for one)
};

struct SplitPlan {
    ArrayGeometry geometry;
    double delayStep = 0.0;     // signed delay between neighbouring microphones, samples
    double largestDelay = 0.0;  // the largest |delay| of any microphone, samples
    bool split = false;         // false: one instance, fed the input directly
    std::vector<SubArrayPlan> subArrays;
    int32_t micsPerSubArray = 0;        // all but the last sub-array have this many
    double largestRelativeDelay = 0.0;  // largest |delay| any instance simulates across its microphones
    int64_t extraLatency = 0;           // samples the outputs lag beyond the effect's convention
    int32_t instances = 0;              // effect instances the plan runs
    int64_t delayLineSamples = 0;       // length of the shared delay line (0 without one)
    uint64_t memoryBytes = 0;           // estimate: instances, delay line and buffers
    double expectedErrorDb = 0.0;       // expected worst relative rms error of a microphone, dB
};

enum class PlanStatus {
    Ok,
    BadGeometry,  // microphone count below 1, a non-finite value or a negative sample rate
    Sweep,        // a sweeping source would need delays beyond the filters' window
    Memory,       // the plan needs more memory than the limit
};

// Plans `geometry`; on a status other than Ok, `error` says why in one line
// and `plan` still holds the figures (the memory asked for, the delays).
PlanStatus PlanArray(const ArrayGeometry& geometry, uint64_t memoryLimit, SplitPlan& plan, std::string& error);

// Half of this machine's physical memory (and no more than the address space allows).
uint64_t DefaultMemoryLimit();

// The expected worst relative rms error, in dB, of one instance simulating
// delays up to `delay` samples (from the measurements above).
double ExpectedFilterErrorDb(double delay);

// The plan in a few lines, for people: one line per fact, each ending in '\n';
// sub-arrays listed up to `listed` of them.
std::string DescribePlan(const SplitPlan& plan, int32_t listed = 8);

// "1.5 MB", "12 kB": a byte count for people.
std::string FormatBytes(uint64_t bytes);

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_SPLIT_PLAN_H
