// The effect's properties that the plug-ins drive, found by caption in the
// declarations the effect sent, as the command-line tool finds them.
#ifndef KESTRIVOX_LV2_EFFECT_PANEL_H
#define KESTRIVOX_LV2_EFFECT_PANEL_H

#include <cstdint>
#include <string>

#include "host/effect_captions.h"
#include "host/reference_host.h"

namespace kestrivox::lv2 {

using host::CaptionAliasDistance;
using host::CaptionDirection;
using host::CaptionMics;
using host::CaptionSpacing;
using host::CaptionSweep;

// Property indices in the effect's panel.
struct EffectPanel {
    int32_t mics = -1;       // int32
    int32_t direction = -1;  // double, degrees
    int32_t spacing = -1;    // double, metres
    int32_t alias = -1;      // double, read-only
    int32_t sweep = -1;      // int32, a list
};

// Reads the declarations of `host` (after DeclareProperties). False, with
// `error` naming the caption, when a property is missing or of another type.
bool FindPanel(const host::ReferenceHost& host, EffectPanel& panel, std::string& error);

}  // namespace kestrivox::lv2

#endif  // KESTRIVOX_LV2_EFFECT_PANEL_H
