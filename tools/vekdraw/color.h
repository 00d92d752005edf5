// CSS colours as SVG uses them: #rgb, #rrggbb, rgb() with numbers or percentages, the CSS colour
// names, and the keyword currentColor (reported separately: its value depends on the element).
#pragma once

#include <string_view>

#include "document.h"

namespace vekdraw {

enum class ColorParse { Invalid, Color, CurrentColor };

// Parses a whole colour value (white space around it allowed). rgb() channels are clamped to
// 0..255 (percentages to 0..100%), as CSS clamps out-of-range values.
ColorParse parse_color(std::string_view s, Color *out);

} // namespace vekdraw
