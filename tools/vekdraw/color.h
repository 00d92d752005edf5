// CSS colours as SVG uses them: #rgb, #rrggbb, rgb() with numbers or percentages, the CSS colour
// names, and the keyword currentColor (reported separately: its value depends on the element); also
// the CSS forms with an alpha.
#pragma once

#include <string_view>

#include "document.h"

namespace vekdraw {

enum class ColorParse { Invalid, Color, CurrentColor };

// Parses a whole colour value (white space around it allowed). Besides the SVG 1.1 forms it takes
// CSS Color 3 and 4's #rgba, #rrggbbaa, rgba(), hsl(), hsla() and transparent, whose alpha goes to
// *alpha (1 for colours without one; alpha may be null). Channels out of range are clamped, as CSS
// clamps them.
ColorParse parse_color(std::string_view s, Color *out, double *alpha = nullptr);

} // namespace vekdraw
