// The ports of every Kestrivox LV2 plug-in, each index named once. The control
// ports come first, so their indices are the same whatever the array size;
// the microphone outputs follow the input.
#ifndef KESTRIVOX_LV2_PORTS_H
#define KESTRIVOX_LV2_PORTS_H

#include <array>
#include <cstdint>
#include <string>

namespace kestrivox::lv2 {

enum PortIndex : uint32_t {
    PortDirection = 0,         // control in: "Source Direction", degrees
    PortSpacing = 1,           // control in: "Mic Distance", metres
    PortSweep = 2,             // control in: "Circolar Source Moving", 0 None .. 3 Fast
    PortCurrentDirection = 3,  // control out: the direction the effect uses now (the sweep moves it)
    PortAliasDistance = 4,     // control out: the spatial-alias critical distance, metres
    PortLatency = 5,           // control out: the fixed latency, frames (lv2:reportsLatency)
    PortInput = 6,             // audio in
    PortFirstMic = 7,          // audio out: microphone i at PortFirstMic + i
};

inline constexpr uint32_t PortCount(int32_t mics) { return PortFirstMic + static_cast<uint32_t>(mics); }

// The array sizes offered, one plug-in each (LV2 ports are fixed per plug-in).
inline constexpr std::array<int32_t, 6> ArraySizes = {2, 4, 8, 16, 32, 64};

// Identifier of the plug-in for `mics` microphones, e.g. urn:kestrivox:lv2:array-8.
std::string PluginUri(int32_t mics);

// The plug-in binary inside the bundle; the effect module (kestrivox.so) lies beside it.
inline constexpr const char* AdapterFileName = "kestrivox_lv2.so";

}  // namespace kestrivox::lv2

#endif  // KESTRIVOX_LV2_PORTS_H
