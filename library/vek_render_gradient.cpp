// Linear and radial gradient image sources.
//
// Both map a position to a colour through the stop list (stops sorted by
// offset, offsets in [0, 1], at least one) and write premultiplied pixels of
// n_chan colour samples and one alpha sample into image_row.
//
// The general rows look every pixel up: find the first stop beyond the
// position and interpolate linearly from the stop before it.  The 8-bit RGB
// linear row instead walks the row in runs that each lie inside one stop
// interval (and inside one unit of position), computes the exact colour at
// the run's first and last pixel only, and interpolates between them in
// 8.16 fixed point.  Its working stop list covers [0, 1] exactly: a copy of
// the first stop is put at 0 when the first offset is above 0, a copy of the
// last at 1 when the last is below 1, and a reflected gradient is unfolded
// into a list twice as long over two units of position (then walked as a
// repeated one at half the speed):
//
//     offsets o_0 .. o_n-1  ->  o_0/2 .. o_n-1/2, 1 - o_n-1/2 .. 1 - o_0/2
//
// The list is built once per source, when it is made.
//
// Radial: in gradient space (px, py), with d = p - f for the focus f and
// r = 1 / (1 - |f|^2), the position z of p is the z for which f + d / z
// lies on the unit circle: |f + d / z|^2 = 1, that is
//     z = beta + sqrt(beta^2 + r * |d|^2),  beta = r * (d . f).
// Along a row p moves by (m0, m1) per pixel, so beta grows by
// gamma = r * (f . (m0, m1)) and D = beta^2 + r * |d|^2 is a quadratic in x,
// stepped by exact forward differences.
#include "vek_render_gradient.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_render_private.h"

namespace {

// Positions closer than this count as equal in the run walk.
constexpr double EPSILON = 1e-6;
// Stops closer than this form an interval of no width: the later one's
// colour holds in it.
constexpr double STOP_WIDTH_MIN = 1e-6;

struct VekLinearGradientSource {
  VekImageSource super;
  VekLinearGradient gradient; // stops points to the copy behind the record
  int n_work;                 // the working list of the 8-bit row
  VekGradientStop *work;
};

struct VekRadialGradientSource {
  VekImageSource super;
  VekRadialGradient gradient; // stops points to the copy behind the record
  double focus_denominator;   // 1 - fx^2 - fy^2, above 0
};

// Checks the rules of a stop list; reports the first break as `who`.
bool stops_valid(const char *who, int n_stops, const VekGradientStop *stops) {
  if (n_stops < 1 || stops == nullptr) {
    vek_warn("%s: no stops (n_stops = %d)\n", who, n_stops);
    return false;
  }
  for (int i = 0; i < n_stops; i++) {
    double o = stops[i].offset;
    if (!(o >= 0.0 && o <= 1.0)) {
      vek_warn("%s: stop %d has offset %g, outside 0 to 1\n", who, i, o);
      return false;
    }
    if (i > 0 && o < stops[i - 1].offset) {
      vek_warn("%s: stop %d has offset %g, below the offset %g before it\n", who, i, o, stops[i - 1].offset);
      return false;
    }
  }
  return true;
}

// ---- Per-pixel lookup -----------------------------------------------------

// Writes the colour of position offset into one pixel of the image row.
void vek_render_gradient_setpix(VekRender *render, uint8_t *pixel, int n_stops, const VekGradientStop *stops,
                                double offset) {
  const int k = render->n_chan + 1;
  int ix = 0;
  while (ix < n_stops && !(stops[ix].offset > offset)) ix++;
  uint32_t v[VEK_RENDER_MAX_CHANNELS + 1];
  if (ix == 0 || ix == n_stops) {
    const VekGradientStop &s = stops[ix == 0 ? 0 : n_stops - 1];
    for (int j = 0; j < k; j++) v[j] = s.color[j];
  } else {
    const VekGradientStop &s0 = stops[ix - 1], &s1 = stops[ix];
    double width = s1.offset - s0.offset;
    if (std::fabs(width) > STOP_WIDTH_MIN) {
      double frac = (offset - s0.offset) / width;
      for (int j = 0; j < k; j++) {
        int c0 = s0.color[j], c1 = s1.color[j];
        v[j] = static_cast<uint32_t>(vek_floor_to_int(frac * (c1 - c0) + c0 + 0.5));
      }
    } else {
      for (int j = 0; j < k; j++) v[j] = s1.color[j];
    }
  }
  if (render->image_depth == 8) {
    for (int j = 0; j < k; j++) pixel[j] = static_cast<uint8_t>(vek_render_r8(v[j]));
  } else {
    for (int j = 0; j < k; j++) {
      uint16_t s = static_cast<uint16_t>(v[j]);
      std::memcpy(pixel + 2 * j, &s, 2);
    }
  }
}

size_t image_pixel_bytes(const VekRender *render) {
  return static_cast<size_t>(render->n_chan + 1) * vek_render_sample_bytes(render->image_depth);
}

// ---- Linear -----------------------------------------------------------------

double spread_position(VekGradientSpread spread, double t) {
  if (spread == VEK_GRADIENT_REPEAT) return t - std::floor(t);
  if (spread == VEK_GRADIENT_REFLECT) {
    double u = t - 2 * std::floor(t / 2);
    return u > 1 ? 2 - u : u;
  }
  return t;
}

void vek_render_gradient_linear_render(VekRenderCallback *self, VekRender *render, uint8_t *, int y) {
  const VekLinearGradient &g = reinterpret_cast<VekLinearGradientSource *>(self)->gradient;
  const size_t stride = image_pixel_bytes(render);
  double pos = g.a * render->x0 + g.b * y + g.c;
  uint8_t *pixel = render->image_row;
  for (int x = render->x0; x < render->x1; x++, pixel += stride, pos += g.a)
    vek_render_gradient_setpix(render, pixel, g.n_stops, g.stops, spread_position(g.spread, pos));
}

// A stop's colour: its first four samples reduced to bytes.
void stop_color(const VekGradientStop &s, uint8_t *color) {
  for (int j = 0; j < 4; j++) color[j] = static_cast<uint8_t>(vek_render_r8(s.color[j]));
}

// Interpolates the four samples of s0 .. s1 at f, reduced to bytes.
void interval_color(const VekGradientStop &s0, const VekGradientStop &s1, double f, uint8_t *color) {
  const double o0 = s0.offset, o1 = s1.offset;
  if (std::fabs(o1 - o0) <= STOP_WIDTH_MIN) return stop_color(s1, color);
  const double frac = (f - o0) / (o1 - o0);
  for (int j = 0; j < 4; j++) {
    int c0 = s0.color[j], c1 = s1.color[j];
    uint32_t v = static_cast<uint32_t>(vek_floor_to_int(frac * (c1 - c0) + c0 + 0.5));
    color[j] = static_cast<uint8_t>(vek_render_r8(v));
  }
}

// The colour the stops define at position t in 0 .. 1.
void lookup_color(const VekGradientStop *stops, int n_stops, double t, uint8_t *color) {
  int i = 0;
  while (i < n_stops && !(stops[i].offset > t)) i++;
  if (i == 0) return stop_color(stops[0], color);
  if (i == n_stops) return stop_color(stops[n_stops - 1], color);
  interval_color(stops[i - 1], stops[i], t, color);
}

// The exact colour at position offset (fraction offset_fraction) in the
// interval ix - 1 .. ix.  A fraction within EPSILON of an integer is taken
// as the end of the interval (snap_to_start 0) or its start (snap_to_start
// 1), whichever side of the wrap the run lies on; but only where the
// interval reaches the wrap (ends at 1, starts at 0): a falling run that
// stops just above 0 in the first interval is at its start, and a rising
// one just below 1 in the last interval is at its end, not a whole interval
// beyond them.
//
// A padded gradient does not wrap: before 0 and from 1 on it keeps the end
// stops' colours, and within EPSILON of 0 and 1 it looks the position up
// where it lies.  (A run that climbs from below 0 and ends exactly on 0
// would otherwise take the fraction 0 as the end of its interval and paint
// the padding as a ramp towards the last stop.)
void calc_color_at(const VekGradientStop *stops, int n_stops, VekGradientSpread spread, double offset,
                   double offset_fraction, int snap_to_start, int ix, uint8_t *color) {
  if (spread == VEK_GRADIENT_PAD) {
    if (offset < 0) return stop_color(stops[0], color);
    if (offset >= 1) return stop_color(stops[n_stops - 1], color);
  }
  if (ix <= 0 || ix >= n_stops) {
    std::printf("WARNING! bad ix %d in calc_color_at() [internal error]\n", ix);
    std::fflush(stdout);
    std::abort();
  }
  double f = offset_fraction;
  const bool near0 = std::fabs(f) < EPSILON, near1 = std::fabs(f - 1) < EPSILON;
  if (spread == VEK_GRADIENT_PAD) {
    if (near0 || near1) return lookup_color(stops, n_stops, offset, color);
  } else if (near0 && !snap_to_start && stops[ix].offset > 1 - EPSILON) {
    f = 1.0;
  } else if (near1 && snap_to_start && stops[ix - 1].offset < EPSILON) {
    f = 0.0;
  }
  interval_color(stops[ix - 1], stops[ix], f, color);
}

// Fills length >= 1 pixels of four bytes from start towards end: each
// channel moves (end - start) / length per pixel in 8.16, so the last pixel
// is (length - 1) / length of the way.
void vek_rgba_gradient_run(uint8_t *buf, const uint8_t *start, const uint8_t *end, int length) {
  // Channel by channel: the same bytes as stepping all four channels pixel
  // by pixel.  (GCC 12's loop vectorizer mixes up the channels of the
  // pixel-by-pixel form at -O3.)
  for (int j = 0; j < 4; j++) {
    int v = (start[j] << 16) + 0x8000;
    const int step = ((end[j] - start[j]) * 65536) / length;
    uint8_t *p = buf + j;
    for (int i = 0; i < length; i++, p += 4) {
      *p = static_cast<uint8_t>(v >> 16);
      v += step;
    }
  }
}

// The 8-bit RGB row: runs between stop crossings, see the top of the file.
void vek_render_gradient_linear_render_8(VekRenderCallback *self, VekRender *render, uint8_t *, int y) {
  const VekLinearGradientSource *z = reinterpret_cast<VekLinearGradientSource *>(self);
  const VekLinearGradient &g = z->gradient;
  const VekGradientStop *stops = z->work;
  const int n_stops = z->n_work;
  VekGradientSpread spread = g.spread;
  double pos = g.a * render->x0 + g.b * y + g.c;
  double step = g.a;
  if (spread == VEK_GRADIENT_REFLECT) {
    pos *= 0.5;
    step *= 0.5;
    spread = VEK_GRADIENT_REPEAT;
  }
  double offset_fraction = pos - std::floor(pos);

  int ix = 0;
  while (ix < n_stops && stops[ix].offset <= offset_fraction) {
    if (step < 0 && std::fabs(stops[ix].offset - offset_fraction) < EPSILON) break;
    ix++;
  }
  if (ix == 0 || ix == n_stops) ix = n_stops - 1;
  // The working list starts at 0, so the search passes stop 0 for every
  // position but NaN, and ix lands in 1 .. n_stops - 1 in any case.
  assert(ix > 0 && ix < n_stops);

  uint8_t *out = render->image_row;
  int remaining = render->x1 - render->x0;
  // Bound: every pass paints a run of length >= 1 (NaN lengths take the whole
  // rest), so at most x1 - x0 passes.
  while (remaining > 0) {
    uint8_t start_color[4], end_color[4];
    calc_color_at(stops, n_stops, spread, pos, offset_fraction, step > -EPSILON, ix, start_color);
    const int target = step > 0 ? ix : ix - 1;
    int length = remaining;
    if (std::fabs(step) > EPSILON) {
      double f = offset_fraction;
      if (std::fabs(offset_fraction) <= EPSILON && ix == n_stops - 1)
        f = 1.0;
      else if (std::fabs(offset_fraction - 1) <= EPSILON && ix == 1)
        f = 0.0;
      // At least 1; NaN (a non-finite position) takes the rest of the row.
      double l = std::floor(std::fabs((stops[target].offset - f) / step)) + 1;
      if (l < remaining) length = static_cast<int>(l);
    }
    pos += step * (length - 1);
    offset_fraction = pos - std::floor(pos);
    calc_color_at(stops, n_stops, spread, pos, offset_fraction, step < EPSILON, ix, end_color);
    vek_rgba_gradient_run(out, start_color, end_color, length);
    pos += step;
    offset_fraction = pos - std::floor(pos);

    // The interval holding the new position.  A full wrap visits every
    // interval, so n_stops tries suffice for any finite position; the bound
    // keeps a NaN position from spinning.
    for (int tries = 0; tries < n_stops; tries++) {
      if (step > 0) {
        if ((stops[ix - 1].offset <= offset_fraction && offset_fraction < stops[ix].offset) ||
            (ix == 1 && offset_fraction > 1 - EPSILON))
          break;
        if (++ix == n_stops) ix = 1;
      } else {
        if ((stops[ix - 1].offset < offset_fraction && offset_fraction <= stops[ix].offset) ||
            (ix == n_stops - 1 && offset_fraction < EPSILON))
          break;
        if (--ix == 0) ix = n_stops - 1;
      }
    }
    out += 4 * static_cast<size_t>(length);
    remaining -= length;
  }
}

void vek_render_gradient_linear_done(VekRenderCallback *self, VekRender *) { std::free(self); }

void vek_render_gradient_linear_negotiate(VekImageSource *self, VekRender *render, int *p_flags, int *p_depth,
                                          VekAlphaType *p_alpha) {
  if (render->depth == 8 && render->n_chan == 3) {
    self->super.render = vek_render_gradient_linear_render_8;
    *p_depth = 8;
  } else {
    self->super.render = vek_render_gradient_linear_render;
    *p_depth = render->depth == 8 ? 8 : 16;
  }
  *p_flags = 0;
  *p_alpha = VEK_ALPHA_PREMULTIPLIED;
}

// Builds the working list of the 8-bit row into work (room for
// 2 * (n_stops + 2)); returns its length.
int build_work_list(const VekLinearGradient &g, VekGradientStop *work) {
  const int n = g.n_stops;
  int m = 0;
  if (g.stops[0].offset > 0) {
    work[m] = g.stops[0];
    work[m++].offset = 0.0;
  }
  for (int i = 0; i < n; i++) work[m++] = g.stops[i];
  if (g.stops[n - 1].offset < 1) {
    work[m] = g.stops[n - 1];
    work[m++].offset = 1.0;
  }
  if (g.spread == VEK_GRADIENT_REFLECT) {
    for (int i = 0; i < m; i++) {
      work[2 * m - 1 - i] = work[i];
      work[2 * m - 1 - i].offset = 1 - work[i].offset / 2;
    }
    for (int i = 0; i < m; i++) work[i].offset /= 2;
    m *= 2;
  }
  return m;
}

// ---- Radial -------------------------------------------------------------------

void vek_render_gradient_radial_render(VekRenderCallback *self, VekRender *render, uint8_t *, int y) {
  const VekRadialGradientSource *z = reinterpret_cast<VekRadialGradientSource *>(self);
  const VekRadialGradient &g = z->gradient;
  const double *m = g.affine;
  const double fx = g.fx, fy = g.fy;
  const double r = 1 / z->focus_denominator;
  const double x0 = render->x0;
  const double dx = m[0] * x0 + m[2] * y + m[4] - fx;
  const double dy = m[1] * x0 + m[3] * y + m[5] - fy;
  double beta = (dx * fx + dy * fy) * r;
  const double gamma = (fx * m[0] + fy * m[1]) * r;
  double disc = beta * beta + r * (dx * dx + dy * dy);
  double d_disc = r * (2 * m[0] * dx + m[0] * m[0] + 2 * m[1] * dy + m[1] * m[1]) + 2 * beta * gamma + gamma * gamma;
  const double dd_disc = r * (2 * m[0] * m[0] + 2 * m[1] * m[1]) + 2 * gamma * gamma;
  const size_t stride = image_pixel_bytes(render);
  uint8_t *pixel = render->image_row;
  for (int x = render->x0; x < render->x1; x++, pixel += stride) {
    double pos = disc > 0 ? beta + std::sqrt(disc) : beta;
    vek_render_gradient_setpix(render, pixel, g.n_stops, g.stops, pos);
    beta += gamma;
    disc += d_disc;
    d_disc += dd_disc;
  }
}

void vek_render_gradient_radial_done(VekRenderCallback *self, VekRender *) { std::free(self); }

void vek_render_gradient_radial_negotiate(VekImageSource *self, VekRender *render, int *p_flags, int *p_depth,
                                          VekAlphaType *p_alpha) {
  self->super.render = vek_render_gradient_radial_render;
  *p_flags = 0;
  *p_depth = render->depth == 8 ? 8 : 16;
  *p_alpha = VEK_ALPHA_PREMULTIPLIED;
}

// A source record of type Source followed by a copy of the n stops and room
// for `extra` more, in one block; super and gradient are set, with the copy's
// stops pointing behind the record.
template <typename Source, typename Gradient>
Source *new_gradient_source(const Gradient *gradient, size_t extra, void (*done)(VekRenderCallback *, VekRender *),
                            void (*negotiate)(VekImageSource *, VekRender *, int *, int *, VekAlphaType *)) {
  const size_t n = static_cast<size_t>(gradient->n_stops);
  Source *z = static_cast<Source *>(vek_xmalloc(sizeof(Source) + (n + extra) * sizeof(VekGradientStop)));
  VekGradientStop *stops = reinterpret_cast<VekGradientStop *>(z + 1);
  std::memcpy(stops, gradient->stops, n * sizeof(VekGradientStop));
  z->super.super.render = nullptr;
  z->super.super.done = done;
  z->super.negotiate = negotiate;
  z->gradient = *gradient;
  z->gradient.stops = stops;
  return z;
}

} // namespace

extern "C" {

void vek_render_gradient_linear(VekRender *render, const VekLinearGradient *gradient) {
  const char *who = "vek_render_gradient_linear";
  if (!stops_valid(who, gradient->n_stops, gradient->stops)) return;
  // The working list of the 8-bit row lives behind the copied stops.
  const size_t n = static_cast<size_t>(gradient->n_stops), n_work_max = 2 * (n + 2);
  VekLinearGradientSource *z = new_gradient_source<VekLinearGradientSource>(
      gradient, n_work_max, vek_render_gradient_linear_done, vek_render_gradient_linear_negotiate);
  z->work = z->gradient.stops + n;
  z->n_work = build_work_list(z->gradient, z->work);
  vek_render_add_image_source(render, &z->super);
}

void vek_render_gradient_radial(VekRender *render, const VekRadialGradient *gradient) {
  const char *who = "vek_render_gradient_radial";
  if (!stops_valid(who, gradient->n_stops, gradient->stops)) return;
  const double fx = gradient->fx, fy = gradient->fy;
  const double focus_denominator = 1 - fx * fx - fy * fy;
  if (!(focus_denominator > 0)) {
    vek_warn("%s: focus (%g, %g) not inside the unit circle\n", who, fx, fy);
    return;
  }
  VekRadialGradientSource *z = new_gradient_source<VekRadialGradientSource>(
      gradient, 0, vek_render_gradient_radial_done, vek_render_gradient_radial_negotiate);
  z->focus_denominator = focus_denominator;
  vek_render_add_image_source(render, &z->super);
}

} // extern "C"
