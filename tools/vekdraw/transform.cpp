/*
 * Turns transform lists and preserveAspectRatio values into matrices and alignment settings, and
 * does the matrix arithmetic around them. Entries run column by column, so x maps to m[0]*x +
 * m[2]*y + m[4]. parse_transform folds each listed function into a running product and lets
 * is_drawable judge the result. parse_aspect only records the choice, which view_box_transform
 * combines with a viewBox and a target size. A failed parse never leaves a half-built result in
 * the output.
 */
#include "transform.h"

#include <cmath>
#include <cstring>

#include "units.h"

namespace vekdraw {

Affine multiply(const Affine &a, const Affine &b) {
  // (a * b)(p) = a(b(p)): the columns of b mapped by a's linear part, b's offset mapped by all of a.
  return {a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1],        a[0] * b[2] + a[2] * b[3],
          a[1] * b[2] + a[3] * b[3], a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]};
}

Affine translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

Point map_point(const Affine &m, Point p) { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }

bool is_drawable(const Affine &m) {
  for (double v : m)
    if (!std::isfinite(v)) return false;
  // Finite entries can still overflow here: a scale of 1e200 on both axes gives an infinite
  // determinant, so the product is tested as well.
  double det = m[0] * m[3] - m[1] * m[2];
  return std::isfinite(det) && det != 0;
}

Affine view_box_transform(const std::optional<Rect> &view_box, const PreserveAspectRatio &aspect, double width,
                          double height) {
  // Negated comparisons also catch NaN, so a missing, empty, negative or NaN box yields the
  // identity and the divisions below never see zero.
  if (!view_box || !(view_box->width > 0) || !(view_box->height > 0)) return kIdentity;
  const Rect &vb = *view_box;
  double sx = width / vb.width, sy = height / vb.height;
  if (aspect.align == PreserveAspectRatio::Align::None) return {sx, 0, 0, sy, -vb.x * sx, -vb.y * sy};
  // The larger scale covers the whole area and the smaller fits inside it. A 100x50 box in 200x200
  // has sx 2 and sy 4.
  double s = aspect.slice ? std::max(sx, sy) : std::min(sx, sy);
  // The Align enumerators run x-fastest: Min, Mid, Max for x, then for y.
  int index = int(aspect.align) - int(PreserveAspectRatio::Align::XMinYMin);
  // XMidYMax has index 7: 7 % 3 = 1 gives fx 0.5, and 7 / 3 = 2 gives fy 1.
  double fx = (index % 3) / 2.0, fy = (index / 3) / 2.0;
  // The spare room is shared out by fx and fy. With the 100x50 box above at scale 2 and fy 0.5, ty
  // is (200 - 100) * 0.5 = 50; slicing makes the room negative, which centres the overflow.
  double tx = (width - vb.width * s) * fx - vb.x * s;
  double ty = (height - vb.height * s) * fy - vb.y * s;
  return {s, 0, 0, s, tx, ty};
}

namespace {

// Matches a prefix only, and moves the cursor only on success, so callers can try one word after
// another.
bool take_word(Cursor &c, const char *word) {
  size_t n = std::strlen(word);
  if (size_t(c.end - c.p) < n || std::memcmp(c.p, word, n) != 0) return false;
  c.p += n;
  return true;
}

// Reads "(" numbers ")" with 1..max arguments into args; returns the count or -1.
int read_args(Cursor &c, double *args, int max) {
  skip_space(c);
  if (c.peek() != '(') return -1;
  ++c.p;
  skip_space(c);
  int n = 0;
  while (c.peek() != ')') {
    // The count is tested before parsing, so args is never overrun. At the end of input peek()
    // gives '\0' and parse_number fails, which ends the loop.
    if (n == max || !parse_number(c, &args[n])) return -1;
    ++n;
    skip_comma_space(c);
  }
  ++c.p;
  return n;
}

} // namespace

TransformParse parse_transform(std::string_view s, Affine *out) {
  Cursor c(s);
  Affine m = kIdentity;
  *out = kIdentity;
  skip_space(c);
  while (!c.done()) {
    double a[6];
    Affine t;
    int n;
    if (take_word(c, "matrix")) {
      if (read_args(c, a, 6) != 6) return TransformParse::Invalid;
      t = {a[0], a[1], a[2], a[3], a[4], a[5]};
    } else if (take_word(c, "translate")) {
      if ((n = read_args(c, a, 2)) < 1) return TransformParse::Invalid;
      t = translate(a[0], n == 2 ? a[1] : 0);
    } else if (take_word(c, "scale")) {
      if ((n = read_args(c, a, 2)) < 1) return TransformParse::Invalid;
      t = scale(a[0], n == 2 ? a[1] : a[0]);
    } else if (take_word(c, "rotate")) {
      if ((n = read_args(c, a, 3)) != 1 && n != 3) return TransformParse::Invalid;
      double r = a[0] * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
      t = {cs, sn, -sn, cs, 0, 0};
      // Moves the centre to the origin, rotates, and moves back: rotate(90 10 0) keeps (10,0) in
      // place and takes (20,0) to (10,10).
      if (n == 3) t = multiply(translate(a[1], a[2]), multiply(t, translate(-a[1], -a[2])));
    } else if (take_word(c, "skewX")) {
      if (read_args(c, a, 1) != 1) return TransformParse::Invalid;
      t = {1, 0, std::tan(a[0] * M_PI / 180), 1, 0, 0};
    } else if (take_word(c, "skewY")) {
      if (read_args(c, a, 1) != 1) return TransformParse::Invalid;
      t = {1, std::tan(a[0] * M_PI / 180), 0, 1, 0, 0};
    } else {
      return TransformParse::Invalid;
    }
    // Multiplying on the right makes the last listed function act on points first: "translate(10)
    // scale(2)" takes x = 1 to 12.
    m = multiply(m, t);
    skip_comma_space(c);
  }
  *out = m;
  return is_drawable(m) ? TransformParse::Ok : TransformParse::NotDrawn;
}

bool parse_aspect(std::string_view s, PreserveAspectRatio *out) {
  Cursor c(s);
  skip_space(c);
  if (take_word(c, "defer")) skip_space(c);
  static const char *const names[] = {"none",     "xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid",
                                      "xMidYMid", "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
  PreserveAspectRatio r;
  bool found = false;
  // The position in names is cast straight to Align, so both must keep the same order.
  for (int i = 0; i < 10 && !found; ++i)
    if (take_word(c, names[i])) {
      r.align = PreserveAspectRatio::Align(i);
      found = true;
    }
  if (!found) return false;
  skip_space(c);
  if (take_word(c, "slice"))
    r.slice = true;
  else
    take_word(c, "meet");
  skip_space(c);
  if (!c.done()) return false;
  *out = r;
  return true;
}

} // namespace vekdraw
