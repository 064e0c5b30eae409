/*
 * Builds the identifier shared by the library's descriptors and the Turtle data.
 */
#include "lv2/ports.h"

namespace kestrivox::lv2 {

std::string PluginUri(int32_t mics) { return "urn:kestrivox:lv2:array-" + std::to_string(mics); }

}  // namespace kestrivox::lv2
