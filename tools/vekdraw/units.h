// Lexing of SVG's numbers, lengths and lists of them, and the conversion of lengths to user units.
//
// A Cursor walks a string_view; the parsing functions advance it past what they accept and leave it
// where they stop, so that callers (path data, transforms, lists) can go on from there. Numbers follow
// SVG's grammar exactly: an optional sign, digits with an optional fraction or a fraction alone, and an
// optional exponent ("1e-3", ".5", "-1"); "1e" without digits after the e is the number 1 followed by
// the letter e, so that "1em" is one em. No locale is involved.
#pragma once

#include <string_view>
#include <vector>

namespace vekdraw {

struct Cursor {
  const char *p, *end;
  explicit Cursor(std::string_view s) : p(s.data()), end(s.data() + s.size()) {}
  bool done() const { return p >= end; }
  char peek() const { return p < end ? *p : '\0'; }
};

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// s without the white space around it.
std::string_view trim(std::string_view s);

void skip_space(Cursor &c);
// Skips white space with at most one comma in it; returns whether a comma was met.
bool skip_comma_space(Cursor &c);
// Reads one number; on failure returns false and leaves the cursor where it was. The value may be
// infinite when the exponent overflows.
bool parse_number(Cursor &c, double *out);
// Whole-string forms: white space around the value is allowed, nothing else.
bool parse_number(std::string_view s, double *out);
// A list of numbers separated by white space and/or commas (viewBox, points). Stops at the first
// error and returns false then, keeping the numbers read so far.
bool parse_number_list(std::string_view s, std::vector<double> *out);

enum class Unit { None, Px, Pt, Pc, Mm, Cm, In, Em, Ex, Percent };

struct Length {
  double value = 0;
  Unit unit = Unit::None;
};

bool parse_length(Cursor &c, Length *out);
bool parse_length(std::string_view s, Length *out);
// Comma/space separated lengths (stroke-dasharray).
bool parse_length_list(std::string_view s, std::vector<Length> *out);

// Which viewport dimension a percentage refers to: width, height, or the normalized diagonal
// sqrt((w² + h²) / 2) for lengths that are neither (radii of circles, stroke widths, dashes).
enum class Axis { X, Y, Diagonal };

struct Viewport {
  double width = 100, height = 100;
};

// Font-relative units are approximated with a 16 px font: fonts are not part of the drawn subset.
inline constexpr double kFontSize = 16;

double to_user(const Length &l, Axis axis, const Viewport &vp);

} // namespace vekdraw
