/*
 * Turns the text of a CSS colour into 8-bit channels plus a separate alpha. parse_color trims the
 * text and picks one route by its shape: a leading '#', a keyword, a function call, or a lookup in
 * the sorted name table. The function forms share one argument reader, which hands back raw
 * numbers with their percent flags, and each form then decides which mix of units it accepts.
 * Nothing is kept between calls; the table is constant.
 */
#include "color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "units.h"

namespace vekdraw {

namespace {

// rgb is packed as 0xRRGGBB, with no alpha: a named colour is opaque.
struct NamedColor {
  const char *name;
  uint32_t rgb;
};

// The CSS Color Module's named colours, sorted by name for binary search.
constexpr NamedColor kNames[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// The narrowing casts drop the higher bits, so 0x6495ed gives 0x64, 0x95, 0xed.
Color from_rgb(uint32_t v) { return Color{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// Returns -1 for anything but a hex digit, which parse_hex uses to reject the whole value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only a is folded to lower case, so b must already be lower case. The folding covers ASCII
// letters and doesn't depend on the locale.
bool equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// #rgb, #rgba, #rrggbb, #rrggbbaa.
bool parse_hex(std::string_view s, Color *out, double *alpha) {
  // This test also bounds the writes into v, which has room for eight digits.
  if (s.size() != 3 && s.size() != 4 && s.size() != 6 && s.size() != 8) return false;
  int v[8];
  for (size_t i = 0; i < s.size(); ++i)
    if ((v[i] = hex_value(s[i])) < 0) return false;
  // In the short forms each digit stands for itself doubled, and multiplying by 17 does that: 8
  // becomes 0x88, or 136, and f becomes 255. The long forms combine two digits per channel.
  if (s.size() <= 4) {
    *out = Color{uint8_t(v[0] * 17), uint8_t(v[1] * 17), uint8_t(v[2] * 17)};
    *alpha = s.size() == 4 ? v[3] * 17 / 255.0 : 1;
  } else {
    *out = Color{uint8_t(v[0] * 16 + v[1]), uint8_t(v[2] * 16 + v[3]), uint8_t(v[4] * 16 + v[5])};
    *alpha = s.size() == 8 ? (v[6] * 16 + v[7]) / 255.0 : 1;
  }
  return true;
}

// The arguments of rgb(), rgba(), hsl() or hsla(): three values separated by commas or spaces, then
// optionally an alpha after a comma or a slash (a number or a percentage, clamped to 0..1). For each
// of the three, *percent tells whether it carried a '%'.
bool parse_function_args(std::string_view args, double v[3], bool percent[3], double *alpha) {
  // Expects only the text between the parentheses. It returns raw values without clamping the
  // three channels, since their range depends on the function; only alpha is clamped here.
  Cursor c(args);
  *alpha = 1;
  for (int i = 0; i < 4; ++i) {
    skip_space(c);
    // The fourth pass is the optional alpha. Ending here leaves *alpha at 1; otherwise one slash
    // or comma is stepped over before the number is read.
    if (i == 3) {
      if (c.done()) break;
      if (c.peek() == '/' || c.peek() == ',') ++c.p;
      skip_space(c);
    }
    double x;
    // NaN is refused because clamping would let it through to the integer rounding.
    if (!parse_number(c, &x) || std::isnan(x)) return false;
    bool pct = c.peek() == '%';
    if (pct) ++c.p;
    if (i < 3) {
      v[i] = x;
      percent[i] = pct;
    } else {
      *alpha = std::clamp(pct ? x / 100 : x, 0.0, 1.0);
    }
    skip_space(c);
    // Only the commas after the first and second values are taken here; the one before alpha
    // belongs to the start of the last pass. A second comma in a row is left for the number parser
    // to meet.
    if (i < 2 && c.peek() == ',') ++c.p;
  }
  skip_space(c);
  // Text left over after the alpha makes the whole call invalid.
  return c.done();
}

// Clamps before rounding, so the result fits a byte; halves round up, as in 127.5 to 128.
uint8_t channel(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

// rgb(r, g, b[, a]) with the three channels all numbers (0..255) or all percentages.
bool parse_rgb_function(std::string_view args, Color *out, double *alpha) {
  double v[3];
  bool pct[3];
  // Mixed units such as rgb(50%, 10, 10) are rejected, which lets the first flag speak for all
  // three below.
  if (!parse_function_args(args, v, pct, alpha) || pct[0] != pct[1] || pct[1] != pct[2]) return false;
  // For example, 50% becomes 127.5 and is stored as 128.
  auto value = [&](double x) { return channel(pct[0] ? x * 255.0 / 100.0 : x); };
  *out = Color{value(v[0]), value(v[1]), value(v[2])};
  return true;
}

// hsl(h, s%, l%[, a]) after CSS Color 3's conversion: hue in degrees, saturation and lightness as
// percentages.
bool parse_hsl_function(std::string_view args, Color *out, double *alpha) {
  double v[3];
  bool pct[3];
  // The hue must be a plain number, while saturation and lightness must carry a percent sign.
  if (!parse_function_args(args, v, pct, alpha) || pct[0] || !pct[1] || !pct[2]) return false;
  // The hue becomes a fraction of a full turn. fmod keeps the sign, so -120 gives -1/3, and the
  // next line moves it to 2/3.
  double h = std::fmod(v[0], 360) / 360, sat = std::clamp(v[1] / 100, 0.0, 1.0), l = std::clamp(v[2] / 100, 0.0, 1.0);
  if (h < 0) h += 1;
  // m2 is the highest and m1 the lowest level a channel can reach. For hsl(120, 100%, 25%), m2 is
  // 0.5 and m1 is 0, so green comes out as 128 and red and blue as 0.
  double m2 = l <= 0.5 ? l * (sat + 1) : l + sat - l * sat, m1 = l * 2 - m2;
  // Gives one channel's level at position t on the colour circle: rising from m1 over the first
  // sixth, m2 up to one half, falling back until two thirds, then m1. The callers shift h by a
  // third either way, so a single wrap brings t back into 0..1.
  auto hue = [&](double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t * 6 < 1) return m1 + (m2 - m1) * t * 6;
    if (t * 2 < 1) return m2;
    if (t * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - t) * 6;
    return m1;
  };
  *out = Color{channel(hue(h + 1.0 / 3) * 255), channel(hue(h) * 255), channel(hue(h - 1.0 / 3) * 255)};
  return true;
}

// The arguments of "name(...)" when s is such a call (case-insensitive name).
bool call_args(std::string_view s, std::string_view name, std::string_view *args) {
  // The extra 2 is for the parentheses, and the length test keeps the index after the name in
  // range. Because '(' must follow the name directly, "rgba(...)" doesn't match "rgb", so callers
  // try both spellings. The arguments may come back empty.
  if (s.size() < name.size() + 2 || !equal_ci(s.substr(0, name.size()), name) || s[name.size()] != '(' ||
      s.back() != ')')
    return false;
  *args = s.substr(name.size() + 1, s.size() - name.size() - 2);
  return true;
}

} // namespace

// *out is written only when the result is Color. *alpha is set to 1 up front in every case, so it
// doesn't show whether parsing succeeded.
ColorParse parse_color(std::string_view s, Color *out, double *alpha) {
  // Gives the helpers somewhere to write when the caller passes no alpha.
  double unused_alpha;
  if (!alpha) alpha = &unused_alpha;
  *alpha = 1;
  s = trim(s);
  std::string_view args;
  // Must come before s[0] is read.
  if (s.empty()) return ColorParse::Invalid;
  if (s[0] == '#') return parse_hex(s.substr(1), out, alpha) ? ColorParse::Color : ColorParse::Invalid;
  if (equal_ci(s, "currentcolor")) return ColorParse::CurrentColor;
  // Handled apart from the name table, whose entries can't express an alpha of 0.
  if (equal_ci(s, "transparent")) {
    *out = Color{0, 0, 0};
    *alpha = 0;
    return ColorParse::Color;
  }
  // Once the name and parentheses match, bad arguments make the value invalid; no other form is
  // tried.
  if (call_args(s, "rgb", &args) || call_args(s, "rgba", &args))
    return parse_rgb_function(args, out, alpha) ? ColorParse::Color : ColorParse::Invalid;
  if (call_args(s, "hsl", &args) || call_args(s, "hsla", &args))
    return parse_hsl_function(args, out, alpha) ? ColorParse::Color : ColorParse::Invalid;
  // Keeps the copy within lower, which holds 32 characters and the terminator that strcmp needs.
  if (s.size() > 32) return ColorParse::Invalid;
  char lower[33];
  for (size_t i = 0; i < s.size(); ++i) lower[i] = (s[i] >= 'A' && s[i] <= 'Z') ? char(s[i] - 'A' + 'a') : s[i];
  lower[s.size()] = '\0';
  // The search needs kNames in strcmp order, so a new entry must go in its sorted place.
  auto it = std::lower_bound(std::begin(kNames), std::end(kNames), lower,
                             [](const NamedColor &n, const char *key) { return std::strcmp(n.name, key) < 0; });
  // lower_bound returns the first name not less than the key, which may be a different one: "grex"
  // lands on "grey". Hence the equality test.
  if (it == std::end(kNames) || std::strcmp(it->name, lower) != 0) return ColorParse::Invalid;
  *out = from_rgb(it->rgb);
  return ColorParse::Color;
}

} // namespace vekdraw
