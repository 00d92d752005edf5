// Paints: colours, currentColor, and linear and radial gradients with href inheritance.
//
// A gradient's attributes come from the first element of its href chain that has them: gradientUnits,
// gradientTransform, spreadMethod and the stops from any gradient of the chain, the geometry (x1..y2,
// or cx, cy, r, fx, fy) only from gradients of the same kind. The chain ends at an element that is not
// a gradient, at a repeated element, or after max_use_depth links. The stops come from the first
// gradient of the chain that has stop children.
//
// The record made for one paint has its geometry in gradient space and a transform to the painted
// node's user space: gradientTransform, preceded for objectBoundingBox units by the map of the unit
// square onto the node's bounding box. Degenerate gradients become what SVG paints for them: no stops
// paint nothing (or the url's fallback colour when one is given), one stop paints its colour, a linear gradient of zero
// length or a radial one of zero radius paints the last stop's colour, and objectBoundingBox units on a geometry
// without width or height paint nothing.
#include <algorithm>
#include <cmath>

#include "convert.h"
#include "transform.h"

namespace vekdraw {

namespace {

// Fraction of the focus's distance to the centre beyond which it is pulled back towards the centre:
// SVG puts a focus outside the circle on the circle, where the gradient's position is undefined; just
// inside it the picture is the same to the eye.
constexpr double kMaxFocusRatio = 0.999;

enum Attr { kUnits, kTransform, kSpread, kX1, kY1, kX2, kY2, kCx, kCy, kR, kFx, kFy, kAttrCount };
constexpr const char *kAttrNames[kAttrCount] = {
    "gradientUnits", "gradientTransform", "spreadMethod", "x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy"};
constexpr int kFirstLinear = kX1, kFirstRadial = kCx;

bool is_gradient(const std::string &name) { return name == "linearGradient" || name == "radialGradient"; }

} // namespace

const std::vector<GradientStop> &Converter::gradient_stops(uint32_t gradient) {
  auto cached = stop_cache_.find(gradient);
  if (cached != stop_cache_.end()) return cached->second;
  std::vector<GradientStop> stops;
  for (uint32_t child : el(gradient).children) {
    if (el(child).name != "stop") continue;
    double offset = 0;
    if (const std::string *o = attr(child, "offset")) {
      Cursor c(trim(*o));
      if (parse_number(c, &offset) && !std::isnan(offset)) {
        if (c.peek() == '%') offset /= 100;
      } else {
        offset = 0;
      }
    }
    offset = std::clamp(offset, 0.0, 1.0);
    if (!stops.empty()) offset = std::max(offset, stops.back().offset);
    ComputedStyle ss = style_in_place(child);
    if (ss.stop_current_color)
      stops.push_back({offset, ss.color, ss.stop_opacity * ss.color_alpha});
    else
      stops.push_back({offset, ss.stop_color, ss.stop_opacity * ss.stop_color_alpha});
  }
  return stop_cache_.emplace(gradient, std::move(stops)).first->second;
}

Paint Converter::resolve_paint(const PaintSpec &paint_spec, double opacity, const ComputedStyle &style,
                               const std::optional<Rect> &bbox, const Viewport &vp) {
  Paint p;
  p.opacity = opacity;
  auto solid = [&](Color c, double alpha) {
    p.kind = Paint::Kind::Color;
    p.color = c;
    p.opacity *= alpha;
    return p;
  };
  auto solid_stop = [&](const GradientStop &s) { return solid(s.color, s.opacity); };
  switch (paint_spec.kind) {
  case PaintSpec::Kind::None:
    return p;
  case PaintSpec::Kind::Color:
    return solid(paint_spec.color, paint_spec.alpha);
  case PaintSpec::Kind::CurrentColor:
    return solid(style.color, style.color_alpha);
  case PaintSpec::Kind::Url:
    break;
  }

  auto fallback = [&]() {
    if (paint_spec.fallback == PaintSpec::Kind::Color)
      return solid(paint_spec.fallback_color, paint_spec.fallback_alpha);
    if (paint_spec.fallback == PaintSpec::Kind::CurrentColor) return solid(style.color, style.color_alpha);
    return p;
  };
  std::optional<uint32_t> target = find_id(paint_spec.url);
  if (!target) return fallback();
  if (!is_gradient(el(*target).name)) {
    // An element that is no paint server (or one outside the subset) paints nothing.
    if (el(*target).name == "pattern") warnings_.warn("element pattern", "unsupported element <pattern> skipped");
    return p;
  }

  bool radial = el(*target).name == "radialGradient";
  const std::string *values[kAttrCount] = {};
  int32_t stops_from = -1;
  std::vector<uint32_t> chain;
  for (std::optional<uint32_t> cur = target; cur && is_gradient(el(*cur).name);) {
    if (std::find(chain.begin(), chain.end(), *cur) != chain.end()) break;
    if (int(chain.size()) >= options_.limits.max_use_depth) break;
    chain.push_back(*cur);
    bool same_kind = (el(*cur).name == "radialGradient") == radial;
    for (int i = 0; i < kAttrCount; ++i) {
      bool geometry = i >= kFirstLinear, own = radial ? i >= kFirstRadial : i < kFirstRadial;
      if (!values[i] && (!geometry || (same_kind && own))) values[i] = attr(*cur, kAttrNames[i]);
    }
    if (stops_from < 0)
      for (uint32_t child : el(*cur).children)
        if (el(child).name == "stop") {
          stops_from = int32_t(*cur);
          break;
        }
    cur = href_target(*cur);
  }

  std::vector<GradientStop> stops;
  if (stops_from >= 0) stops = gradient_stops(uint32_t(stops_from));
  // Each record holds its own copy of the stops: they count against the same budget as path points,
  // so that a gradient of many stops used by many shapes cannot exhaust memory.
  if (!count_points(stops.size())) return p;
  if (stops.empty()) return fallback();
  if (stops.size() == 1) return solid_stop(stops[0]);

  bool object_box = !(values[kUnits] && trim(*values[kUnits]) == "userSpaceOnUse");
  if (object_box && (!bbox || !(bbox->width > 0) || !(bbox->height > 0))) return p;
  Affine gt = kIdentity;
  if (values[kTransform] && parse_transform(*values[kTransform], &gt) == TransformParse::NotDrawn) return p;

  // A coordinate: a fraction of the box (numbers and percentages alike) for objectBoundingBox, a
  // length in the node's user space otherwise.
  auto coord = [&](Attr a, Axis axis, double fallback_fraction) {
    Length l{fallback_fraction * 100, Unit::Percent};
    if (values[a]) parse_length(*values[a], &l);
    if (object_box) return l.unit == Unit::Percent ? l.value / 100 : to_user(l, axis, Viewport{1, 1});
    return to_user(l, axis, vp);
  };

  Gradient g;
  g.kind = radial ? Gradient::Kind::Radial : Gradient::Kind::Linear;
  g.transform = object_box ? multiply(Affine{bbox->width, 0, 0, bbox->height, bbox->x, bbox->y}, gt) : gt;
  if (values[kSpread]) {
    std::string_view s = trim(*values[kSpread]);
    g.spread = s == "reflect" ? Spread::Reflect : s == "repeat" ? Spread::Repeat : Spread::Pad;
  }
  if (radial) {
    g.cx = coord(kCx, Axis::X, 0.5);
    g.cy = coord(kCy, Axis::Y, 0.5);
    g.r = coord(kR, Axis::Diagonal, 0.5);
    g.fx = values[kFx] ? coord(kFx, Axis::X, 0.5) : g.cx;
    g.fy = values[kFy] ? coord(kFy, Axis::Y, 0.5) : g.cy;
    if (!std::isfinite(g.cx) || !std::isfinite(g.cy) || !std::isfinite(g.r) || !std::isfinite(g.fx) ||
        !std::isfinite(g.fy) || g.r < 0)
      return p;
    if (g.r == 0) return solid_stop(stops.back());
    double dx = g.fx - g.cx, dy = g.fy - g.cy, d = std::hypot(dx, dy);
    if (d > g.r * kMaxFocusRatio) {
      double k = g.r * kMaxFocusRatio / d;
      g.fx = g.cx + dx * k;
      g.fy = g.cy + dy * k;
    }
  } else {
    g.x1 = coord(kX1, Axis::X, 0);
    g.y1 = coord(kY1, Axis::Y, 0);
    g.x2 = coord(kX2, Axis::X, 1);
    g.y2 = coord(kY2, Axis::Y, 0);
    if (!std::isfinite(g.x1) || !std::isfinite(g.y1) || !std::isfinite(g.x2) || !std::isfinite(g.y2)) return p;
    if (g.x1 == g.x2 && g.y1 == g.y2) return solid_stop(stops.back());
  }
  g.stops = std::move(stops);
  p.kind = Paint::Kind::Gradient;
  p.gradient = int(doc_->gradients.size());
  doc_->gradients.push_back(std::move(g));
  return p;
}

} // namespace vekdraw
