/*
 * Reads numbers and lengths from text and converts lengths to user units. The Cursor forms stop
 * right after what they accept and can be chained; the string_view forms wrap them and require the
 * whole string to be used. Conversion is a separate step because percentages need a viewport and
 * an axis.
 */
#include "units.h"

#include <charconv>
#include <cmath>

namespace vekdraw {

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

void skip_space(Cursor &c) {
  while (!c.done() && is_space(*c.p)) ++c.p;
}

// White space stays consumed even when the result is false. A second comma is left in place for
// the next parser to reject.
bool skip_comma_space(Cursor &c) {
  skip_space(c);
  if (c.peek() != ',') return false;
  ++c.p;
  skip_space(c);
  return true;
}

static bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

bool parse_number(Cursor &c, double *out) {
  const char *p = c.p, *end = c.end;
  bool negative = false;
  // The sign is taken off here because from_chars does not accept a leading plus; it is applied
  // again at the end.
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char *start = p;
  int digits = 0;
  while (p < end && is_digit(*p)) ++p, ++digits;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && is_digit(*p)) ++p, ++digits;
  }
  // Rejects "", "-" and "." while "5." and ".5" pass. Only the local p has moved, so the caller's
  // cursor is intact.
  if (digits == 0) return false;
  // The exponent belongs to the number only when digits follow it.
  if (p < end && (*p == 'e' || *p == 'E')) {
    // q scouts ahead without committing: in "2em" it finds no digit after the e, so p stays put
    // and "em" is left for the unit.
    const char *q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q < end && is_digit(*q)) {
      while (q < end && is_digit(*q)) ++q;
      p = q;
    }
  }
  double value = 0;
  auto result = std::from_chars(start, p, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow alike without a value: tell them apart by the
    // exponent's sign (the mantissa alone never overflows a double for inputs of sane length).
    bool tiny = false;
    for (const char *q = start; q < p; ++q)
      if ((*q == 'e' || *q == 'E') && q + 1 < p && q[1] == '-') tiny = true;
    // "1e999" becomes infinity and "1e-999" becomes zero; both count as successful reads.
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (result.ec != std::errc() || result.ptr != p) {
    return false;
  }
  *out = negative ? -value : value;
  c.p = p;
  return true;
}

bool parse_number(std::string_view s, double *out) {
  Cursor c(s);
  skip_space(c);
  if (!parse_number(c, out)) return false;
  skip_space(c);
  return c.done();
}

bool parse_number_list(std::string_view s, std::vector<double> *out) {
  Cursor c(s);
  skip_space(c);
  while (!c.done()) {
    double v;
    if (!parse_number(c, &v)) return false;
    out->push_back(v);
    // The separator is optional, so "1-2" yields 1 and -2, and "1.5.5" yields 1.5 and .5.
    skip_comma_space(c);
  }
  return true;
}

// Only the text is folded to lower case, so word must already be lower case. The length test keeps
// the loop within the input.
static bool starts_with_ci(const Cursor &c, const char *word, int n) {
  if (c.end - c.p < n) return false;
  for (int i = 0; i < n; ++i) {
    char ch = c.p[i];
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    if (ch != word[i]) return false;
  }
  return true;
}

bool parse_length(Cursor &c, Length *out) {
  if (!parse_number(c, &out->value)) return false;
  static const struct {
    const char *name;
    Unit unit;
  } units[] = {{"px", Unit::Px}, {"pt", Unit::Pt}, {"pc", Unit::Pc}, {"mm", Unit::Mm},    {"cm", Unit::Cm},
               {"in", Unit::In}, {"em", Unit::Em}, {"ex", Unit::Ex}, {"%", Unit::Percent}};
  out->unit = Unit::None;
  // With no match the unit stays None and the cursor stays after the number; the whole-string form
  // then rejects leftovers such as "5xy".
  for (const auto &u : units) {
    int n = u.unit == Unit::Percent ? 1 : 2;
    if (starts_with_ci(c, u.name, n)) {
      out->unit = u.unit;
      c.p += n;
      break;
    }
  }
  return true;
}

bool parse_length(std::string_view s, Length *out) {
  Cursor c(s);
  skip_space(c);
  if (!parse_length(c, out)) return false;
  skip_space(c);
  // An overflowing number passes the cursor form but is refused here. *out may already have been
  // changed when this returns false.
  return c.done() && std::isfinite(out->value);
}

bool parse_length_list(std::string_view s, std::vector<Length> *out) {
  Cursor c(s);
  skip_space(c);
  while (!c.done()) {
    Length l;
    if (!parse_length(c, &l) || !std::isfinite(l.value)) return false;
    out->push_back(l);
    // Lengths must be separated; "1px2" is an error.
    const char *before = c.p;
    skip_comma_space(c);
    if (c.p == before && !c.done()) return false;
  }
  return true;
}

// Absolute units go through 96 user units per inch, so 72pt, 6pc, 25.4mm and 2.54cm each give 96.
double to_user(const Length &l, Axis axis, const Viewport &vp) {
  switch (l.unit) {
  case Unit::None:
  case Unit::Px:
    return l.value;
  case Unit::Pt:
    return l.value * 96.0 / 72.0;
  case Unit::Pc:
    return l.value * 96.0 / 6.0;
  case Unit::Mm:
    return l.value * 96.0 / 25.4;
  case Unit::Cm:
    return l.value * 96.0 / 2.54;
  case Unit::In:
    return l.value * 96.0;
  case Unit::Em:
    return l.value * kFontSize;
  case Unit::Ex:
    return l.value * kFontSize / 2;
  case Unit::Percent: {
    // For a 700x100 viewport the diagonal base is sqrt((490000 + 10000) / 2) = 500, so 10% gives
    // 50.
    double base = axis == Axis::X   ? vp.width
                  : axis == Axis::Y ? vp.height
                                    : std::sqrt((vp.width * vp.width + vp.height * vp.height) / 2);
    return l.value * base / 100.0;
  }
  }
  return l.value;
}

} // namespace vekdraw
