// The captions of the effect's properties, as its declarations spell them:
// the hosts we write (the tool, the LV2 adapter) find each property by its
// caption, never by a hard-coded index.
#ifndef KESTRIVOX_HOST_EFFECT_CAPTIONS_H
#define KESTRIVOX_HOST_EFFECT_CAPTIONS_H

namespace kestrivox::host {

inline constexpr const char* CaptionMics = "Num Mic";
inline constexpr const char* CaptionDirection = "Source Direction [deg]";
inline constexpr const char* CaptionLayout = "Output structure";
inline constexpr const char* CaptionSpacing = "Mic Distance [m]";
inline constexpr const char* CaptionAliasDistance = "Spatial-Alias Critical Distance[m]";
inline constexpr const char* CaptionSweep = "Circolar Source Moving";

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_EFFECT_CAPTIONS_H
