// Text for the SVG pictures the tool draws: escaped strings and numbers.
#ifndef KESTRIVOX_TOOLS_SVG_TEXT_H
#define KESTRIVOX_TOOLS_SVG_TEXT_H

#include <string>

namespace kestrivox::tools {

// `text` with &, <, > and " escaped for an SVG text node or attribute.
std::string SvgEscape(const std::string& text);
// `value` with `digits` decimals, or in %g style for digits < 0.
std::string SvgNumber(int digits, double value);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_SVG_TEXT_H
