// The gradient sources evaluate their position at integer pixel coordinates
// (x, y); SVG samples pixel centres, so every mapping below starts with the
// half-pixel shift T(0.5, 0.5).  multiply(a, b) applies b first, then a.
//
// Linear: with inv the device-to-gradient matrix, the gradient vector
// d = (x2 - x1, y2 - y1) and L = |d|^2, the position of pixel centre p is
//     t = ((inv p - (x1, y1)) . d) / L,
// linear in p: a = (inv0 dx + inv1 dy) / L, b = (inv2 dx + inv3 dy) / L,
// c = ((inv4 - x1) dx + (inv5 - y1) dy) / L + (a + b) / 2.
//
// Radial: libvek's radial source works in a space where the circle is the
// unit circle: u = (inv p - (cx, cy)) / r, focus f = ((fx, fy) - (cx, cy))
// / r.  It pads beyond the circle; reflect and repeat are unrolled: the
// circles of position t are centred at f + t (c - f) with radius t r, so the
// gradient with the same focus, centre f + K (c - f) and radius K r has
// position t / K where the original has t.  Its stop list holds K copies of
// the stops (mirrored on odd copies for reflect), K being the largest
// position over the render's corners (the positions at most T form the disc
// of circle T, which is convex, so the corners bound the rectangle).
#include "paint.h"

#include <algorithm>
#include <cmath>

#include "transform.h"

namespace vekdraw {
namespace {

// Intermediate stops put between two stops of different opacity; the
// premultiplied interpolation between them then stays within about 1/64 of
// the separate one (the error falls with the square of the spacing).
constexpr int kSubStops = 16;

// A focus closer than this to the circle (in units of its radius squared)
// is moved inward: the source needs 1 - |f|^2 > 0.
constexpr double kFocusMargin = 1e-4;

bool all_finite(const Affine &m) {
  for (double v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

uint16_t sample16(double v) { return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

VekGradientStop make_stop(double offset, double r, double g, double b, double a) {
  VekGradientStop s{};
  s.offset = offset;
  s.color[0] = sample16(r * a);
  s.color[1] = sample16(g * a);
  s.color[2] = sample16(b * a);
  s.color[3] = sample16(a);
  return s;
}

VekGradientStop make_stop(double offset, const GradientStop &stop) {
  return make_stop(offset, stop.color.r / 255.0, stop.color.g / 255.0, stop.color.b / 255.0, stop.opacity);
}

// The list sampled at kMaxGradientStops evenly spaced offsets, each sample
// interpolated between the entries around it (the later entry of a jump).
std::vector<VekGradientStop> resampled(const std::vector<VekGradientStop> &list) {
  std::vector<VekGradientStop> out(kMaxGradientStops);
  size_t j = 0;
  for (int i = 0; i < kMaxGradientStops; i++) {
    const double t = static_cast<double>(i) / (kMaxGradientStops - 1);
    while (j < list.size() && list[j].offset <= t) j++;
    VekGradientStop s = list[j == 0 ? 0 : j - 1];
    if (j > 0 && j < list.size() && list[j].offset > list[j - 1].offset) {
      const VekGradientStop &a = list[j - 1], &b = list[j];
      const double f = (t - a.offset) / (b.offset - a.offset);
      for (int c = 0; c < 4; c++)
        s.color[c] = static_cast<uint16_t>(std::lround(a.color[c] + (b.color[c] - a.color[c]) * f));
    }
    s.offset = t;
    out[static_cast<size_t>(i)] = s;
  }
  return out;
}

// The solid colour of a stop, with its opacity folded into the render's.
bool attach_stop_colour(VekRender *render, const GradientStop &stop) {
  const uint16_t color[3] = {static_cast<uint16_t>(stop.color.r * 257), static_cast<uint16_t>(stop.color.g * 257),
                             static_cast<uint16_t>(stop.color.b * 257)};
  if (!(stop.opacity > 0)) return false;
  if (stop.opacity < 1) vek_render_mask_solid(render, static_cast<uint32_t>(std::lround(stop.opacity * 0x10000)));
  vek_render_image_solid(render, color);
  return true;
}

bool attach_linear(VekRender *render, const Gradient &g, const Affine &m, const std::vector<VekGradientStop> &stops) {
  Affine inv;
  vek_affine_invert(inv.data(), m.data());
  const double dx = g.x2 - g.x1, dy = g.y2 - g.y1, len2 = dx * dx + dy * dy;
  if (!all_finite(inv)) return false;
  // SVG paints a gradient of no length with its last stop.
  if (!(len2 > 0) || !std::isfinite(len2)) return attach_stop_colour(render, g.stops.back());
  VekLinearGradient lg;
  lg.a = (inv[0] * dx + inv[1] * dy) / len2;
  lg.b = (inv[2] * dx + inv[3] * dy) / len2;
  lg.c = ((inv[4] - g.x1) * dx + (inv[5] - g.y1) * dy) / len2 + (lg.a + lg.b) / 2;
  if (!std::isfinite(lg.a) || !std::isfinite(lg.b) || !std::isfinite(lg.c)) return false;
  lg.spread = g.spread == Spread::Reflect  ? VEK_GRADIENT_REFLECT
              : g.spread == Spread::Repeat ? VEK_GRADIENT_REPEAT
                                           : VEK_GRADIENT_PAD;
  lg.n_stops = static_cast<int>(stops.size());
  lg.stops = const_cast<VekGradientStop *>(stops.data());
  vek_render_gradient_linear(render, &lg);
  return true;
}

// The radial position of the unit-space point (x, y) for focus f, as the
// source computes it.
double radial_position(double x, double y, double fx, double fy) {
  const double r = 1 / (1 - fx * fx - fy * fy), dx = x - fx, dy = y - fy;
  const double beta = (dx * fx + dy * fy) * r, disc = beta * beta + r * (dx * dx + dy * dy);
  return disc > 0 ? beta + std::sqrt(disc) : beta;
}

// K copies of the stops over [0, 1], each padded to its copy's ends.
std::vector<VekGradientStop> unrolled_stops(const std::vector<VekGradientStop> &stops, int copies, bool reflect) {
  std::vector<VekGradientStop> out;
  out.reserve(static_cast<size_t>(copies) * (stops.size() + 2));
  for (int k = 0; k < copies; k++) {
    const bool mirrored = reflect && k % 2 == 1;
    auto add = [&](double offset, const VekGradientStop &s) {
      VekGradientStop t = s;
      t.offset = std::min(1.0, (k + offset) / copies);
      out.push_back(t);
    };
    if (!mirrored) {
      add(0, stops.front());
      for (const VekGradientStop &s : stops) add(s.offset, s);
      add(1, stops.back());
    } else {
      add(0, stops.back());
      for (size_t i = stops.size(); i-- > 0;) add(1 - stops[i].offset, stops[i]);
      add(1, stops.front());
    }
  }
  return out;
}

bool attach_radial(VekRender *render, const Gradient &g, const Affine &m, const std::vector<VekGradientStop> &stops) {
  if (!(g.r > 0) || !std::isfinite(g.r)) return attach_stop_colour(render, g.stops.back());
  Affine inv;
  vek_affine_invert(inv.data(), m.data());
  if (!all_finite(inv)) return false;
  const Affine to_unit = {1 / g.r, 0, 0, 1 / g.r, -g.cx / g.r, -g.cy / g.r};
  Affine a = multiply(to_unit, multiply(inv, translate(0.5, 0.5)));
  double fx = (g.fx - g.cx) / g.r, fy = (g.fy - g.cy) / g.r;
  const double f2 = fx * fx + fy * fy;
  if (!(1 - f2 >= kFocusMargin)) {
    const double k = std::sqrt((1 - kFocusMargin) / f2);
    fx *= k;
    fy *= k;
  }
  if (!all_finite(a) || !std::isfinite(fx) || !std::isfinite(fy)) return false;

  std::vector<VekGradientStop> unrolled;
  const VekGradientStop *list = stops.data();
  int n = static_cast<int>(stops.size());
  if (g.spread != Spread::Pad) {
    double t_max = 1;
    for (int corner = 0; corner < 4; corner++) {
      const double px = corner & 1 ? render->x1 : render->x0, py = corner & 2 ? render->y1 : render->y0;
      const double ux = a[0] * px + a[2] * py + a[4], uy = a[1] * px + a[3] * py + a[5];
      t_max = std::max(t_max, radial_position(ux, uy, fx, fy));
    }
    const double fit = static_cast<double>(kMaxGradientStops) / (stops.size() + 2);
    const int copies = static_cast<int>(std::clamp(std::ceil(t_max), 1.0, std::max(1.0, std::floor(fit))));
    if (copies > 1) {
      unrolled = unrolled_stops(stops, copies, g.spread == Spread::Reflect);
      list = unrolled.data();
      n = static_cast<int>(unrolled.size());
      // Centre f + K (0 - f), radius K, focus unchanged in the new unit space.
      const Affine rescale = {
          1.0 / copies, 0, 0, 1.0 / copies, (copies - 1.0) * fx / copies, (copies - 1.0) * fy / copies};
      a = multiply(rescale, a);
    }
  }
  VekRadialGradient rg;
  std::copy(a.begin(), a.end(), rg.affine);
  rg.fx = fx;
  rg.fy = fy;
  rg.n_stops = n;
  rg.stops = const_cast<VekGradientStop *>(list);
  vek_render_gradient_radial(render, &rg);
  return true;
}

} // namespace

std::vector<VekGradientStop> premultiplied_stops(const std::vector<GradientStop> &stops) {
  std::vector<VekGradientStop> out;
  for (size_t i = 0; i < stops.size(); i++) {
    const GradientStop &s = stops[i];
    if (i > 0) {
      const GradientStop &p = stops[i - 1];
      const bool colours_differ = p.color.r != s.color.r || p.color.g != s.color.g || p.color.b != s.color.b;
      if (p.opacity != s.opacity && colours_differ && s.offset > p.offset)
        for (int k = 1; k < kSubStops; k++) {
          const double f = static_cast<double>(k) / kSubStops;
          auto mix = [f](double u, double v) { return u + (v - u) * f; };
          out.push_back(make_stop(mix(p.offset, s.offset), mix(p.color.r, s.color.r) / 255.0,
                                  mix(p.color.g, s.color.g) / 255.0, mix(p.color.b, s.color.b) / 255.0,
                                  mix(p.opacity, s.opacity)));
        }
    }
    out.push_back(make_stop(std::clamp(s.offset, 0.0, 1.0), s));
  }
  // Offsets must not decrease, even after the clamp.
  for (size_t i = 1; i < out.size(); i++) out[i].offset = std::max(out[i].offset, out[i - 1].offset);
  return out.size() <= static_cast<size_t>(kMaxGradientStops) ? out : resampled(out);
}

bool attach_paint(VekRender *render, const Paint &paint, const std::vector<Gradient> &gradients,
                  const Affine &user_to_device) {
  if (paint.kind == Paint::Kind::Color) {
    const uint16_t color[3] = {static_cast<uint16_t>(paint.color.r * 257), static_cast<uint16_t>(paint.color.g * 257),
                               static_cast<uint16_t>(paint.color.b * 257)};
    vek_render_image_solid(render, color);
    return true;
  }
  if (paint.kind != Paint::Kind::Gradient || paint.gradient < 0 ||
      static_cast<size_t>(paint.gradient) >= gradients.size())
    return false;
  const Gradient &g = gradients[static_cast<size_t>(paint.gradient)];
  if (g.stops.empty()) return false;
  // One stop (or stops of one colour and opacity) paints a plain colour.
  if (g.stops.size() == 1) return attach_stop_colour(render, g.stops.front());
  const Affine m = multiply(user_to_device, g.transform);
  if (!all_finite(m)) return false;
  std::vector<VekGradientStop> stops = premultiplied_stops(g.stops);
  if (g.kind == Gradient::Kind::Linear) return attach_linear(render, g, m, stops);
  return attach_radial(render, g, m, stops);
}

} // namespace vekdraw
