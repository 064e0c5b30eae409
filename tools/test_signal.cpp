/*
 * Places clicks and a faded sine sweep into a zero-filled buffer, and words a description from the
 * same constants, so the text follows when a constant changes.
 */
#include "tools/test_signal.h"

#include <cmath>
#include <cstdio>

namespace kestrivox::tools {

namespace {
constexpr double Pi = 3.141592653589793;
constexpr int Clicks = 5;
constexpr double ClickSpacingS = 0.05;
constexpr double ClickAmplitude = 0.9;
constexpr double LeadS = 0.05;
constexpr double GapS = 0.1;
constexpr double ChirpS = 0.5;
constexpr double ChirpStartHz = 200.0;
constexpr double ChirpEndHz = 12000.0;
constexpr double ChirpAmplitude = 0.5;
constexpr double FadeS = 0.01;
constexpr double TailS = 0.05;
}  // namespace

std::vector<double> MakeDemoSignal(int32_t rate) {
    const auto samples = [rate](double seconds) { return static_cast<std::size_t>(std::lround(seconds * rate)); };
    // At 48000 Hz this is 0.95 s or 45600 samples; the chirp fills 19200 to 43199 and the tail
    // stays silent.
    std::vector<double> x(samples(LeadS + Clicks * ClickSpacingS + GapS + ChirpS + TailS), 0.0);
    // Single-sample clicks: each microphone's copy shows its delay directly.
    for (int k = 0; k < Clicks; ++k) x[samples(LeadS + k * ClickSpacingS)] = ClickAmplitude;
    // A linear chirp with short raised-cosine fades, so it starts and ends without a step.
    const std::size_t start = samples(LeadS + Clicks * ClickSpacingS + GapS);
    const std::size_t length = samples(ChirpS);
    const double sweepRate = (ChirpEndHz - ChirpStartHz) / ChirpS;
    for (std::size_t n = 0; n < length; ++n) {
        double t = static_cast<double>(n) / rate;
        // Phase is the integral of the frequency, hence the 0.5: its slope at t = 0.5 s is 200 +
        // 23600 * 0.5 = 12000 Hz.
        double phase = 2 * Pi * (ChirpStartHz * t + 0.5 * sweepRate * t * t);
        // Distance to the nearer end, so one formula fades both ways; 5 ms from either end the
        // fade is 0.5.
        double edge = std::min(t, ChirpS - t);
        double fade = edge < FadeS ? 0.5 - 0.5 * std::cos(Pi * edge / FadeS) : 1.0;
        x[start + n] = ChirpAmplitude * fade * std::sin(phase);
    }
    return x;
}

std::string DemoSignalDescription(int32_t rate) {
    char text[200];
    std::snprintf(text, sizeof text, "%d clicks %g ms apart, then a %g s chirp from %g Hz to %g kHz, at %d Hz", Clicks,
                  ClickSpacingS * 1000, ChirpS, ChirpStartHz, ChirpEndHz / 1000, rate);
    return text;
}

}  // namespace kestrivox::tools
