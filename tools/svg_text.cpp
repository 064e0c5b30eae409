/*
 * Turns strings and numbers into text for SVG markup, each call working on its own without shared
 * state.
 */
#include "tools/svg_text.h"

#include <cstdio>

namespace kestrivox::tools {

std::string SvgEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string SvgNumber(int digits, double value) {
    // snprintf cuts longer results to 63 characters, such as a huge value printed with decimals.
    char text[64];
    if (digits < 0)
        std::snprintf(text, sizeof text, "%g", value);
    else
        std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

}  // namespace kestrivox::tools
