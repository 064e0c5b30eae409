// The built-in test signal of `kestrivox demo`: a short click train, then a
// chirp, with silence around them.
#ifndef KESTRIVOX_TOOLS_TEST_SIGNAL_H
#define KESTRIVOX_TOOLS_TEST_SIGNAL_H

#include <cstdint>
#include <string>
#include <vector>

namespace kestrivox::tools {

inline constexpr int32_t DemoRate = 48000;

std::vector<double> MakeDemoSignal(int32_t rate);
// One line saying what the signal holds.
std::string DemoSignalDescription(int32_t rate);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_TEST_SIGNAL_H
