// Basic shapes to paths, shape nodes with their paint, and bounding boxes.
//
// Attribute rules follow SVG 2 where SVG 1.1 called a value an error: a missing or negative rx (ry) of
// a rect or ellipse is "auto" and takes the other radius; rect radii are then clamped to half the
// width (height) each. Zero or negative sizes, and a circle or ellipse without radius, draw nothing.
// A polyline or polygon with an odd number of coordinates ignores the last one; the points up to a
// syntax error stand.
#include <algorithm>
#include <cmath>

#include "convert.h"
#include "path_data.h"
#include "transform.h"

namespace vekdraw {

namespace {

// Moves that begin no segment (a trailing move, or moves after an error) carry nothing to draw.
void drop_empty_moves(PathData *path) {
  PathData out;
  size_t pi = 0;
  for (size_t i = 0; i < path->verbs.size(); ++i) {
    Verb v = path->verbs[i];
    int n = point_count(v);
    bool keep = v != Verb::Move || (i + 1 < path->verbs.size() && path->verbs[i + 1] != Verb::Move);
    if (keep) {
      out.verbs.push_back(v);
      out.points.insert(out.points.end(), path->points.begin() + long(pi), path->points.begin() + long(pi + n));
    }
    pi += size_t(n);
  }
  *path = std::move(out);
}

// A radius attribute: nullopt when missing, invalid or negative ("auto").
std::optional<double> radius_attr(const Converter &c, uint32_t e, const char *name, Axis axis, const Viewport &vp) {
  double v = c.length_attr(e, name, axis, vp, -1);
  if (v < 0) return std::nullopt;
  return v;
}

void rect_path(PathBuilder &b, double x, double y, double w, double h, double rx, double ry) {
  if (rx <= 0 || ry <= 0) {
    b.move_to({x, y});
    b.line_to({x + w, y});
    b.line_to({x + w, y + h});
    b.line_to({x, y + h});
    b.close();
    return;
  }
  b.move_to({x + rx, y});
  b.line_to({x + w - rx, y});
  b.arc_to(rx, ry, 0, false, true, {x + w, y + ry});
  b.line_to({x + w, y + h - ry});
  b.arc_to(rx, ry, 0, false, true, {x + w - rx, y + h});
  b.line_to({x + rx, y + h});
  b.arc_to(rx, ry, 0, false, true, {x, y + h - ry});
  b.line_to({x, y + ry});
  b.arc_to(rx, ry, 0, false, true, {x + rx, y});
  b.close();
}

void ellipse_path(PathBuilder &b, double cx, double cy, double rx, double ry) {
  b.move_to({cx + rx, cy});
  b.arc_to(rx, ry, 0, false, true, {cx, cy + ry});
  b.arc_to(rx, ry, 0, false, true, {cx - rx, cy});
  b.arc_to(rx, ry, 0, false, true, {cx, cy - ry});
  b.arc_to(rx, ry, 0, false, true, {cx + rx, cy});
  b.close();
}

// Extends [lo, hi] by the extrema of the cubic a, b, c, d (one coordinate) inside (0, 1): the roots
// of its derivative 3((b - a)(1 - t)² + 2(c - b)t(1 - t) + (d - c)t²).
void cubic_extrema(double a, double b, double c, double d, double *lo, double *hi) {
  double qa = -a + 3 * b - 3 * c + d, qb = 2 * (a - 2 * b + c), qc = b - a;
  double roots[2];
  int n = 0;
  if (std::fabs(qa) < 1e-12) {
    if (std::fabs(qb) > 1e-12) roots[n++] = -qc / qb;
  } else {
    double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      double s = std::sqrt(disc);
      roots[n++] = (-qb + s) / (2 * qa);
      roots[n++] = (-qb - s) / (2 * qa);
    }
  }
  for (int i = 0; i < n; ++i) {
    double t = roots[i];
    if (!(t > 0 && t < 1)) continue;
    double u = 1 - t;
    double v = u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  }
}

struct Bounds {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(Point p) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  bool empty() const { return !(x0 <= x1 && y0 <= y1); }
  Rect rect() const { return {x0, y0, x1 - x0, y1 - y0}; }
};

void add_path(const PathData &path, const Affine &m, Bounds *b) {
  size_t pi = 0;
  Point last{0, 0};
  for (Verb v : path.verbs) {
    if (v == Verb::Cubic) {
      Point c1 = map_point(m, path.points[pi]), c2 = map_point(m, path.points[pi + 1]),
            p = map_point(m, path.points[pi + 2]);
      cubic_extrema(last.x, c1.x, c2.x, p.x, &b->x0, &b->x1);
      cubic_extrema(last.y, c1.y, c2.y, p.y, &b->y0, &b->y1);
      b->add(p);
      last = p;
    } else if (v != Verb::Close) {
      last = map_point(m, path.points[pi]);
      b->add(last);
    }
    pi += size_t(point_count(v));
  }
}

void add_node(const Node &node, const Affine &to_space, Bounds *b) {
  Affine m = multiply(to_space, node.transform);
  switch (node.kind) {
  case Node::Kind::Group:
    for (const Node &child : node.group.children) add_node(child, to_space, b);
    break;
  case Node::Kind::Shape:
    add_path(node.shape.path, m, b);
    break;
  case Node::Kind::Image: {
    const Rect &r = node.image.viewport;
    for (Point p :
         {Point{r.x, r.y}, Point{r.x + r.width, r.y}, Point{r.x, r.y + r.height}, Point{r.x + r.width, r.y + r.height}})
      b->add(map_point(m, p));
    break;
  }
  }
}

} // namespace

bool path_bounds(const PathData &path, const Affine &m, Rect *out) {
  Bounds b;
  add_path(path, m, &b);
  if (b.empty()) return false;
  *out = b.rect();
  return true;
}

bool node_bounds(const Node &node, const Affine &to_space, Rect *out) {
  Bounds b;
  add_node(node, to_space, &b);
  if (b.empty()) return false;
  *out = b.rect();
  return true;
}

bool invert(const Affine &m, Affine *out) {
  double det = m[0] * m[3] - m[1] * m[2];
  if (!(det != 0) || !std::isfinite(det)) return false;
  double r = 1 / det;
  *out = {m[3] * r, -m[1] * r, -m[2] * r, m[0] * r, (m[2] * m[5] - m[3] * m[4]) * r, (m[1] * m[4] - m[0] * m[5]) * r};
  return true;
}

bool Converter::shape_path(uint32_t e, const Viewport &vp, PathData *out) {
  const std::string &name = el(e).name;
  PathBuilder b(out);
  auto len = [&](const char *n, Axis axis) { return length_attr(e, n, axis, vp, 0); };
  if (name == "path") {
    if (const std::string *d = attr(e, "d")) parse_path_data(*d, out);
  } else if (name == "rect") {
    double w = len("width", Axis::X), h = len("height", Axis::Y);
    if (!(w > 0) || !(h > 0)) return false;
    std::optional<double> rx = radius_attr(*this, e, "rx", Axis::X, vp), ry = radius_attr(*this, e, "ry", Axis::Y, vp);
    double rxv = rx ? *rx : ry ? *ry : 0, ryv = ry ? *ry : rx ? *rx : 0;
    rect_path(b, len("x", Axis::X), len("y", Axis::Y), w, h, std::min(rxv, w / 2), std::min(ryv, h / 2));
  } else if (name == "circle") {
    double r = length_attr(e, "r", Axis::Diagonal, vp, 0);
    if (!(r > 0)) return false;
    ellipse_path(b, len("cx", Axis::X), len("cy", Axis::Y), r, r);
  } else if (name == "ellipse") {
    std::optional<double> rx = radius_attr(*this, e, "rx", Axis::X, vp), ry = radius_attr(*this, e, "ry", Axis::Y, vp);
    if (!rx && !ry) return false;
    double rxv = rx ? *rx : *ry, ryv = ry ? *ry : *rx;
    if (!(rxv > 0) || !(ryv > 0)) return false;
    ellipse_path(b, len("cx", Axis::X), len("cy", Axis::Y), rxv, ryv);
  } else if (name == "line") {
    b.move_to({len("x1", Axis::X), len("y1", Axis::Y)});
    b.line_to({len("x2", Axis::X), len("y2", Axis::Y)});
  } else if (name == "polyline" || name == "polygon") {
    std::vector<double> v;
    if (const std::string *p = attr(e, "points")) parse_number_list(*p, &v);
    if (v.size() < 4) return false;
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      if (!std::isfinite(v[i]) || !std::isfinite(v[i + 1])) break;
      if (i == 0)
        b.move_to({v[0], v[1]});
      else
        b.line_to({v[i], v[i + 1]});
    }
    if (name == "polygon") b.close();
  }
  drop_empty_moves(out);
  for (const Point &p : out->points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  if (out->verbs.empty()) return false;
  return count_points(out->points.size());
}

// A shape that is not visible (or inside a transparent element) or has no paint still becomes a
// Shape node, without fill and stroke: it counts in its groups' bounding boxes until the converter
// removes such nodes at the end.
void Converter::convert_shape(uint32_t e, const ComputedStyle &style, const Viewport &vp, bool hidden, Node *node) {
  PathData path;
  if (!shape_path(e, vp, &path)) return;
  node->kind = Node::Kind::Shape;
  if (!style.visible || hidden) {
    node->shape.path = std::move(path);
    return;
  }
  std::optional<Rect> bbox;
  Rect r;
  if (path_bounds(path, kIdentity, &r)) bbox = r;
  Shape &sh = node->shape;
  if (style.fill.kind != PaintSpec::Kind::None) {
    Paint p = resolve_paint(style.fill, style.fill_opacity, style, bbox, vp);
    if (p.kind != Paint::Kind::None && p.opacity > 0) sh.fill = Fill{p, style.fill_rule};
  }
  double width = to_user(style.stroke_width, Axis::Diagonal, vp);
  if (style.stroke.kind != PaintSpec::Kind::None && width > 0 && std::isfinite(width)) {
    Paint p = resolve_paint(style.stroke, style.stroke_opacity, style, bbox, vp);
    if (p.kind != Paint::Kind::None && p.opacity > 0) {
      Stroke s;
      s.paint = p;
      s.width = width;
      s.join = style.join;
      s.cap = style.cap;
      s.miter_limit = style.miter_limit;
      double sum = 0;
      for (const Length &l : style.dashes) {
        s.dashes.push_back(to_user(l, Axis::Diagonal, vp));
        sum += s.dashes.back();
      }
      // A list that sums to zero (or overflows) draws a solid line; an odd list is repeated to make it
      // even, as SVG says.
      if (!(sum > 0) || !std::isfinite(sum)) s.dashes.clear();
      if (s.dashes.size() % 2 == 1) {
        size_t n = s.dashes.size();
        for (size_t i = 0; i < n; ++i) s.dashes.push_back(s.dashes[i]);
      }
      double offset = to_user(style.dash_offset, Axis::Diagonal, vp);
      s.dash_offset = std::isfinite(offset) ? offset : 0;
      sh.stroke = std::move(s);
    }
  }
  sh.path = std::move(path);
}

} // namespace vekdraw
