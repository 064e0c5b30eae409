/*
 * Decides how an array's delays are shared among effect instances, and estimates what that costs
 * in memory and accuracy. PlanArray keeps the array on one instance when its delays fit; otherwise
 * it cuts it into equal sub-arrays and splits each one's first delay into whole samples and a
 * fraction. A first pass over the sub-arrays finds the extra latency they all need, and a second
 * turns it into delay line positions. The memory and error figures are then worked out from the
 * finished split, and DescribePlan prints the result as text.
 */
#include "host/split_plan.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "host/effect_facts.h"

namespace kestrivox::host {

namespace {

// Without this, a delay of 2.9999999999 would floor to 2 and need an instance for a fraction of
// 0.9999999999. Here it lies within 1e-9 of 3, so it counts as 3 with no fraction.
constexpr double WholeSampleTolerance = 1e-9;  // samples; rounding of the delay formula

// Memory of one effect instance and its host, estimated from what it holds:
// per microphone a filter spectrum (2048 doubles), an output block (1024) and
// the host's pin buffer (one frame); besides, the 2048-point transform's
// tables and work buffer and the time, spectrum and product buffers.
constexpr uint64_t InstanceFixedBytes = 128 * 1024;
constexpr uint64_t InstancePerMicBytes = (2048 + 1024) * sizeof(double);

// Two microphones at a frame of 1024 take 131072 + 2 x (24576 + 8192) = 196608 bytes. The casts
// come before the products so that large counts do not wrap in 32 bits.
uint64_t InstanceBytes(int32_t mics, int32_t frame) {
    return InstanceFixedBytes +
           static_cast<uint64_t>(mics) * (InstancePerMicBytes + static_cast<uint64_t>(frame) * sizeof(double));
}

// Measured worst error (half-sample fraction, noise up to 0.9 of Nyquist) of
// one instance against the delay it simulates.
constexpr std::array<std::pair<double, double>, 11> FilterErrorCurve = {{
    {0.0, -62.7},
    {64.0, -62.4},
    {128.0, -61.4},
    {192.0, -59.9},
    {256.0, -57.9},
    {320.0, -55.3},
    {384.0, -51.6},
    {448.0, -45.5},
    {496.0, -33.1},
    {511.0, -13.0},
    {512.0, 0.0},
}};

// Adds the two errors as powers, as for uncorrelated noise: -60 and -60 dB give about -57 dB.
double CombineDb(double a, double b) { return 10.0 * std::log10(std::pow(10.0, a / 10.0) + std::pow(10.0, b / 10.0)); }

std::string Samples(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

// Interpolates linearly between the measured points and ignores the delay's sign. A delay of 96
// lies halfway between 64 (-62.4) and 128 (-61.4), which gives -61.9 dB.
double ExpectedFilterErrorDb(double delay) {
    delay = std::fabs(delay);
    // Written as a negation so that NaN also ends here, along with delays of 512 and more; 0 dB
    // means an error as large as the signal.
    if (!(delay < FilterErrorCurve.back().first)) return 0.0;
    for (std::size_t i = 1; i < FilterErrorCurve.size(); ++i) {
        auto [x1, y1] = FilterErrorCurve[i];
        if (delay <= x1) {
            auto [x0, y0] = FilterErrorCurve[i - 1];
            return y0 + (y1 - y0) * (delay - x0) / (x1 - x0);
        }
    }
    return 0.0;
}

// Half the physical memory, capped at half the address range. When sysconf reports no usable
// value, 4 GiB is assumed, so the limit is at most 2 GiB.
uint64_t DefaultMemoryLimit() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    uint64_t physical =
        pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : uint64_t{1} << 32;
    // A 32-bit process cannot address half of a large machine.
    uint64_t addressable = static_cast<uint64_t>(std::numeric_limits<std::size_t>::max()) / 2;
    return std::min(physical / 2, addressable);
}

// Units are decimal. The kB case rounds up, so 196608 bytes read as 197 kB and a small nonzero
// size never shows as 0.
std::string FormatBytes(uint64_t bytes) {
    char text[64];
    double value = static_cast<double>(bytes);
    if (value >= 1e12)
        std::snprintf(text, sizeof text, "%.1f TB", value / 1e12);
    else if (value >= 1e9)
        std::snprintf(text, sizeof text, "%.1f GB", value / 1e9);
    else if (value >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f kB", std::ceil(value / 1e3));
    return text;
}

// Clears `plan` first, so nothing from an earlier call survives. A failure can still leave it
// partly or wholly filled, so the status decides whether it may be used. memoryLimit is compared
// only for split plans.
PlanStatus PlanArray(const ArrayGeometry& geometry, uint64_t memoryLimit, SplitPlan& plan, std::string& error) {
    plan = SplitPlan{};
    plan.geometry = geometry;
    const ArrayGeometry& g = geometry;
    if (g.mics < 1 || g.rate < 0 || g.frameSize < 0 || !std::isfinite(g.spacing) || !std::isfinite(g.directionDeg)) {
        error = "no array to plan: " + std::to_string(g.mics) + " microphones at " + std::to_string(g.rate) + " Hz";
        return PlanStatus::BadGeometry;
    }
    const int32_t frame = std::max<int32_t>(g.frameSize, 1);
    auto micDelay = [&](int32_t mic) { return MicDelay(mic, g.spacing, g.directionDeg, g.rate); };
    plan.delayStep = micDelay(1);
    // Taking the last microphone's delay as the largest relies on delays growing evenly away from
    // microphone 0.
    plan.largestDelay = std::fabs(micDelay(g.mics - 1));

    auto singleInstance = [&]() {
        SubArrayPlan whole;
        whole.micCount = g.mics;
        whole.arrayInstance = true;
        plan.subArrays = {whole};
        plan.micsPerSubArray = g.mics;
        plan.largestRelativeDelay = plan.largestDelay;
        plan.instances = 1;
        plan.memoryBytes = InstanceBytes(g.mics, frame);
        plan.expectedErrorDb = ExpectedFilterErrorDb(plan.largestDelay);
    };

    // A moving source has no single set of delays, so the fit is judged at 90 degrees and against
    // the whole filter window rather than SubArraySpan. The error estimate is replaced for the
    // same reason: singleInstance bases it on the fixed direction.
    if (g.sweeping) {
        const double reach = MaxDelay(g.mics, g.spacing, 90.0, g.rate);
        singleInstance();
        if (reach > FilterWindowLimit) {
            error = "a sweeping source reaches delays of " + Samples(reach) +
                    " samples at 90 degrees, beyond the -512 to 511 the effect's filters hold; a sweep runs on one "
                    "effect instance and cannot be split into sub-arrays: use a fixed direction, fewer microphones "
                    "or a smaller spacing";
            return PlanStatus::Sweep;
        }
        plan.expectedErrorDb = ExpectedFilterErrorDb(reach);
        return PlanStatus::Ok;
    }
    if (plan.largestDelay <= SubArraySpan) {
        singleInstance();
        return PlanStatus::Ok;
    }

    // As few sub-arrays as keep each one's delays within the span, all of one size but the last.
    const double step = std::fabs(plan.delayStep);
    // n microphones have n - 1 gaps, hence the + 1. With a span of 256 and a step of 10,
    // floor(25.6) + 1 = 26 microphones cover 250 samples. The loop below corrects a quotient that
    // rounding pushed too high.
    int32_t most = step > SubArraySpan ? 1 : static_cast<int32_t>(std::floor(SubArraySpan / step)) + 1;
    while (most > 1 && (most - 1) * step > SubArraySpan) --most;
    most = std::min(most, g.mics);
    const int32_t count = (g.mics + most - 1) / most;
    // Evens out the sizes: 27 microphones with at most 26 together become 14 and 13 instead of 26
    // and 1. `per` never exceeds `most`, so the span still holds.
    const int32_t per = (g.mics + count - 1) / count;
    plan.split = true;
    plan.micsPerSubArray = per;

    int64_t extra = 0;
    for (int32_t first = 0; first < g.mics; first += per) {
        SubArrayPlan sub;
        sub.firstMic = first;
        sub.micCount = std::min(per, g.mics - first);
        sub.firstDelay = micDelay(first);
        // Rounding down keeps the fraction from 0 to below 1 for negative delays too, as the
        // fraction instance can only add delay: -3.25 becomes -4 + 0.75.
        double nearest = std::nearbyint(sub.firstDelay);
        bool whole = std::fabs(sub.firstDelay - nearest) <= WholeSampleTolerance;
        double below = whole ? nearest : std::floor(sub.firstDelay);
        // Keeps the cast to int64_t in range and leaves room for the latency sums that follow.
        if (std::fabs(below) > 4e18) {
            error = "delays of " + Samples(sub.firstDelay) + " samples are beyond what a delay line can hold";
            return PlanStatus::Memory;
        }
        sub.wholeDelay = static_cast<int64_t>(below);
        sub.fraction = whole ? 0.0 : sub.firstDelay - below;
        sub.fractionInstance = !whole;
        sub.arrayInstance = sub.micCount > 1;
        const int64_t pipeline = EffectLatency * ((sub.fractionInstance ? 1 : 0) + (sub.arrayInstance ? 1 : 0));
        // lineDelay = extra + 1536 + wholeDelay - pipeline must not be negative for any sub-array.
        extra = std::max(extra, pipeline - EffectLatency - sub.wholeDelay);
        // Each array instance counts delays from its own first microphone, so the span across a
        // sub-array is that of the same number of microphones starting at 0.
        plan.largestRelativeDelay = std::max(plan.largestRelativeDelay, std::fabs(micDelay(sub.micCount - 1)));
        plan.instances += (sub.fractionInstance ? 1 : 0) + (sub.arrayInstance ? 1 : 0);
        plan.subArrays.push_back(sub);
    }
    plan.extraLatency = extra;
    int64_t longest = 0;
    // Needs the final `extra`, hence a second pass. Take first delays of 0 and 250.5, both with
    // array instances: the pipelines are 1536 and 3072, and `extra` becomes 3072 - 1536 - 250 =
    // 1286. The line delays are then 1286 and 0, and the totals 2822 and 3072.5 differ by exactly
    // 250.5.
    for (SubArrayPlan& sub : plan.subArrays) {
        const int64_t pipeline = EffectLatency * ((sub.fractionInstance ? 1 : 0) + (sub.arrayInstance ? 1 : 0));
        sub.lineDelay = extra + EffectLatency + sub.wholeDelay - pipeline;
        longest = std::max(longest, sub.lineDelay);
    }
    // The same length SplitArray::Grow gives its ring for this frame size.
    plan.delayLineSamples = longest + frame;

    // Memory, summed in double first: a delay line of 10^11 samples must not wrap.
    double bytes = static_cast<double>(plan.delayLineSamples) * sizeof(double) + frame * sizeof(double);
    for (const SubArrayPlan& sub : plan.subArrays) {
        if (sub.fractionInstance) bytes += static_cast<double>(InstanceBytes(2, frame));
        if (sub.arrayInstance) bytes += static_cast<double>(InstanceBytes(sub.micCount, frame));
    }
    // Casting a double beyond the range of uint64_t is undefined, so such a sum saturates instead.
    plan.memoryBytes = bytes >= 1.8e19 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(bytes);
    // The step below uses a delay of 1.0 as the upper bound for any fraction: -57.9 dB at 256
    // samples combined with about -62.7 dB gives about -56.7 dB.
    plan.expectedErrorDb = ExpectedFilterErrorDb(plan.largestRelativeDelay);
    // A fraction passes through two instances, each adding its own error.
    if (std::any_of(plan.subArrays.begin(), plan.subArrays.end(),
                    [](const SubArrayPlan& s) { return s.fractionInstance; }))
        plan.expectedErrorDb = CombineDb(plan.expectedErrorDb, ExpectedFilterErrorDb(1.0));
    if (bytes > static_cast<double>(memoryLimit)) {
        error = "the array's delays of up to " + Samples(plan.largestDelay) + " samples need " +
                FormatBytes(plan.memoryBytes) + " for " + std::to_string(plan.subArrays.size()) +
                " sub-arrays and their delay line, more than the " + FormatBytes(memoryLimit) +
                " allowed (half of this machine's memory): use fewer microphones, a smaller spacing or a lower "
                "sample rate";
        return PlanStatus::Memory;
    }
    return PlanStatus::Ok;
}

std::string DescribePlan(const SplitPlan& plan, int32_t listed) {
    const ArrayGeometry& g = plan.geometry;
    char line[512];
    std::string text;
    std::snprintf(line, sizeof line,
                  "Delays:         %.4g samples between neighbouring microphones, up to %.1f samples\n", plan.delayStep,
                  plan.largestDelay);
    text += line;
    if (!plan.split) {
        // The 256 in this text is written out, so it does not follow a change of SubArraySpan.
        std::snprintf(line, sizeof line, "Plan:           one effect instance (%s)\n",
                      g.sweeping ? "a sweeping source runs on one instance" : "every delay within 256 samples");
        text += line;
    } else {
        int32_t fractions = 0, arrays = 0;
        for (const SubArrayPlan& sub : plan.subArrays) {
            fractions += sub.fractionInstance ? 1 : 0;
            arrays += sub.arrayInstance ? 1 : 0;
        }
        std::snprintf(line, sizeof line,
                      "Plan:           %zu sub-arrays of %d microphone%s (delays across one: up to %.1f samples)\n",
                      plan.subArrays.size(), plan.micsPerSubArray, plan.micsPerSubArray == 1 ? "" : "s",
                      plan.largestRelativeDelay);
        text += line;
        std::snprintf(line, sizeof line, "Instances:      %d (%d for sub-arrays, %d as fractional delays)\n",
                      plan.instances, arrays, fractions);
        text += line;
        std::snprintf(line, sizeof line, "Delay line:     %lld samples, shared by every sub-array\n",
                      static_cast<long long>(plan.delayLineSamples));
        text += line;
        std::snprintf(line, sizeof line,
                      "Extra latency:  %lld samples, removed by the tools so every output keeps 1536 + its delay\n",
                      static_cast<long long>(plan.extraLatency));
        text += line;
    }
    text += "Memory:         " + FormatBytes(plan.memoryBytes) + " (estimate)\n";
    std::snprintf(line, sizeof line,
                  "Accuracy:       about %.0f dB relative rms error at worst (noise to 0.9 of Nyquist)\n",
                  plan.expectedErrorDb);
    text += line;
    if (plan.split) {
        int32_t shown = 0;
        for (const SubArrayPlan& sub : plan.subArrays) {
            // `listed` caps the rows: 2 of 5 sub-arrays ends with "... 3 more". Zero prints just
            // that closing line, and a negative value lists them all.
            if (shown == listed) {
                std::snprintf(line, sizeof line, "  ... %zu more sub-arrays\n", plan.subArrays.size() - shown);
                text += line;
                break;
            }
            char mics[32];
            if (sub.micCount == 1)
                std::snprintf(mics, sizeof mics, "mic  %d", sub.firstMic);
            else
                std::snprintf(mics, sizeof mics, "mics %d-%d", sub.firstMic, sub.firstMic + sub.micCount - 1);
            // Adding 0.0 turns a negative zero into plain zero, so the first sub-array does not
            // print as -0.0000.
            std::snprintf(line, sizeof line, "  %-13s first delay %12.4f = %lld + %.6f samples\n", mics,
                          sub.firstDelay + 0.0, static_cast<long long>(sub.wholeDelay), sub.fraction);
            text += line;
            ++shown;
        }
    }
    return text;
}

}  // namespace kestrivox::host
