// libvek beside its peers on the same inputs: cairo's image surfaces and
// (where found) AGG's scan-line rasteriser for anti-aliased filling and
// stroking, Clipper for boolean operations.
//
// Scenes (all in 1024 x 1024, colour 0x3366cc on black):
//   0 star     one 1000-point star, radii 500 and 100, centred
//   1 circles  2000 circles of radius 3 to 20 (fixed seed), each filled on
//              its own (libvek: within its bounding rectangle)
//   2 rect     one 1000 x 1000 rectangle from (12, 12)
//   3 stroke   a 5000-segment random walk stroked 3 wide, round joins and caps
// Boolean operations: union and intersection of two 5000-vertex stars; Clipper
// gets the same vertices multiplied by 1000 and rounded to integers.
//
// vek_rgb_svp_aa writes every pixel of its rectangle, background included;
// cairo_fill composites over the covered pixels only, as vek_rgb_svp_alpha
// does.  Both pairs are measured, and cairo with a cairo_paint of the
// background first, which gives the same picture as vek_rgb_svp_aa.
//
// The counters "area" are the summed coverage in pixels of one drawing in
// white on black (each circle on its own), a check that both sides draw the
// same thing; "exact" is the area of the geometry where it is known.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <clipper.hpp>

#ifdef VEK_PEER_AGG
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench_util.h"
#include "libvek.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kSide = 1024;
constexpr int kVekStride = 3 * kSide;
constexpr uint32_t kFg = 0x3366cc; // channels differ: no byte-fill shortcut
constexpr uint32_t kBg = 0x000000;
constexpr double kTolerance = 0.25; // libvek's stroke flatness, cairo's tolerance for the stroke

enum SceneId { kStar, kCircles, kRect, kStroke };
const char *const kSceneNames[] = {"star", "circles", "rect", "stroke"};

struct Circle {
  double x, y, r;
};

// The inputs, shared by both sides.
struct Inputs {
  std::vector<VekVpath> star; // closed, with VEK_END
  std::vector<VekVpath> rect; // closed, with VEK_END
  std::vector<VekVpath> walk; // open, with VEK_END
  std::vector<Circle> circles;
};

std::vector<VekVpath> closed_polygon(const std::vector<VekPoint> &pts) {
  std::vector<VekVpath> vp;
  for (size_t i = 0; i < pts.size(); i++) vp.push_back({i ? VEK_LINETO : VEK_MOVETO, pts[i].x, pts[i].y});
  vp.push_back({VEK_LINETO, pts[0].x, pts[0].y});
  vp.push_back({VEK_END, 0, 0});
  return vp;
}

// n vertices alternating between radii r_out and r_in around (xc, yc).
std::vector<VekPoint> star_points(int n, double xc, double yc, double r_out, double r_in) {
  std::vector<VekPoint> pts;
  for (int i = 0; i < n; i++) {
    double a = 2 * kPi * i / n, r = i & 1 ? r_in : r_out;
    pts.push_back({xc + r * std::cos(a), yc - r * std::sin(a)});
  }
  return pts;
}

const Inputs &inputs() {
  static const Inputs in = [] {
    Inputs s;
    s.star = closed_polygon(star_points(1000, 512, 512, 500, 100));
    s.rect = closed_polygon({{12, 12}, {12, 1012}, {1012, 1012}, {1012, 12}});
    s.walk = bench_random_walk(5000);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(20, kSide - 20), rad(3, 20);
    for (int i = 0; i < 2000; i++) {
      double x = pos(rng), y = pos(rng), r = rad(rng);
      s.circles.push_back({x, y, r});
    }
    return s;
  }();
  return in;
}

// ---- libvek ------------------------------------------------------------------

void vek_render(const VekSvp *svp, const VekIRect &r, bool aa, uint32_t fg, uint32_t bg, uint8_t *buf) {
  uint8_t *origin = buf + r.y0 * kVekStride + r.x0 * 3;
  if (aa)
    vek_rgb_svp_aa(svp, r.x0, r.y0, r.x1, r.y1, fg, bg, origin, kVekStride, nullptr);
  else
    vek_rgb_svp_alpha(svp, r.x0, r.y0, r.x1, r.y1, (fg << 8) | 0xff, origin, kVekStride);
}

// Draws the whole scene; with `each`, calls each(rect) after every circle.
template <typename Each> void vek_draw(int scene, bool aa, uint32_t fg, uint32_t bg, uint8_t *buf, Each each) {
  const Inputs &in = inputs();
  const VekIRect whole = {0, 0, kSide, kSide};
  VekSvp *svp = nullptr;
  if (scene == kStar) svp = vek_svp_from_vpath(in.star.data());
  if (scene == kRect) svp = vek_svp_from_vpath(in.rect.data());
  if (scene == kStroke) svp = vek_svp_vpath_stroke(in.walk.data(), VEK_JOIN_ROUND, VEK_CAP_ROUND, 3, 4, kTolerance);
  if (svp) {
    vek_render(svp, whole, aa, fg, bg, buf);
    vek_svp_free(svp);
    return;
  }
  for (const Circle &c : in.circles) {
    VekVpath *vp = vek_vpath_new_circle(c.x, c.y, c.r);
    VekIRect r;
    vek_vpath_bbox_irect(vp, &r);
    svp = vek_svp_from_vpath(vp);
    vek_render(svp, r, aa, fg, bg, buf);
    vek_svp_free(svp);
    std::free(vp);
    each(r);
  }
}

double vek_sum(const uint8_t *buf, const VekIRect &r) {
  double sum = 0;
  for (int y = r.y0; y < r.y1; y++)
    for (int x = r.x0; x < r.x1; x++) sum += buf[y * kVekStride + 3 * x];
  return sum / 255;
}

double vek_area(int scene) {
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide, 0);
  double area = 0;
  vek_draw(scene, true, 0xffffff, 0, buf.data(), [&](const VekIRect &r) { area += vek_sum(buf.data(), r); });
  return scene == kCircles ? area : vek_sum(buf.data(), {0, 0, kSide, kSide});
}

void vek_bench(benchmark::State &state, bool aa) {
  const int scene = static_cast<int>(state.range(0));
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide, 0x40);
  for (auto _ : state) {
    vek_draw(scene, aa, kFg, kBg, buf.data(), [](const VekIRect &) {});
    benchmark::ClobberMemory();
  }
  state.SetLabel(kSceneNames[scene]);
  state.counters["area"] = vek_area(scene);
}

void BM_VekRgbSvpAA(benchmark::State &state) { vek_bench(state, true); }
void BM_VekRgbSvpAlpha(benchmark::State &state) { vek_bench(state, false); }

// Of the stroke scene, the stroking alone.
void BM_VekStrokeOnly(benchmark::State &state) {
  for (auto _ : state) {
    VekSvp *svp = vek_svp_vpath_stroke(inputs().walk.data(), VEK_JOIN_ROUND, VEK_CAP_ROUND, 3, 4, kTolerance);
    benchmark::DoNotOptimize(svp->n_segs);
    vek_svp_free(svp);
  }
}

// ---- cairo -------------------------------------------------------------------

struct Cairo {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t *cr = cairo_create(surface);
  Cairo() {
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_paint(cr);
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Cairo(const Cairo &) = delete;
  Cairo &operator=(const Cairo &) = delete;
};

void cairo_colour(cairo_t *cr, uint32_t c) {
  cairo_set_source_rgb(cr, (c >> 16 & 0xff) / 255.0, (c >> 8 & 0xff) / 255.0, (c & 0xff) / 255.0);
}

void cairo_vpath(cairo_t *cr, const std::vector<VekVpath> &vp) {
  cairo_new_path(cr);
  for (const VekVpath &p : vp) {
    if (p.code == VEK_END) break;
    if (p.code == VEK_LINETO)
      cairo_line_to(cr, p.x, p.y);
    else
      cairo_move_to(cr, p.x, p.y);
  }
}

// Draws the whole scene, over a cairo_paint of bg when paint_bg; with
// `each`, calls each(circle) after every circle.
template <typename Each> void cairo_draw(int scene, cairo_t *cr, bool paint_bg, uint32_t fg, uint32_t bg, Each each) {
  const Inputs &in = inputs();
  if (paint_bg) {
    cairo_colour(cr, bg);
    cairo_paint(cr);
  }
  cairo_colour(cr, fg);
  if (scene == kStar || scene == kRect) {
    cairo_vpath(cr, scene == kStar ? in.star : in.rect);
    cairo_close_path(cr);
    cairo_fill(cr);
  } else if (scene == kStroke) {
    cairo_save(cr);
    cairo_set_tolerance(cr, kTolerance);
    cairo_vpath(cr, in.walk);
    cairo_stroke(cr);
    cairo_restore(cr);
  } else {
    for (const Circle &c : in.circles) {
      cairo_arc(cr, c.x, c.y, c.r, 0, 2 * kPi);
      cairo_fill(cr);
      each(c);
    }
  }
}

double cairo_sum(cairo_surface_t *s, int x0, int y0, int x1, int y1) {
  cairo_surface_flush(s);
  const uint8_t *data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, kSide), y1 = std::min(y1, kSide);
  double sum = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) sum += data[y * stride + 4 * x]; // blue byte of xRGB
  return sum / 255;
}

double cairo_area(int scene) {
  Cairo c;
  cairo_set_source_rgb(c.cr, 0, 0, 0);
  cairo_paint(c.cr);
  double area = 0;
  cairo_draw(scene, c.cr, false, 0xffffff, 0, [&](const Circle &k) {
    // The circle's pixels, one more on each side, then cleared for the next.
    int x0 = static_cast<int>(std::floor(k.x - k.r)) - 1, x1 = static_cast<int>(std::ceil(k.x + k.r)) + 1;
    int y0 = static_cast<int>(std::floor(k.y - k.r)) - 1, y1 = static_cast<int>(std::ceil(k.y + k.r)) + 1;
    area += cairo_sum(c.surface, x0, y0, x1, y1);
    cairo_set_source_rgb(c.cr, 0, 0, 0);
    cairo_rectangle(c.cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(c.cr);
    cairo_set_source_rgb(c.cr, 1, 1, 1);
  });
  return scene == kCircles ? area : cairo_sum(c.surface, 0, 0, kSide, kSide);
}

// Line segments a circle becomes: libvek's polygon, cairo's flattened arc.
void circle_counters(benchmark::State &state) {
  Cairo c;
  double vek = 0, cairo = 0;
  for (const Circle &k : inputs().circles) {
    VekVpath *vp = vek_vpath_new_circle(k.x, k.y, k.r);
    for (int i = 1; vp[i].code != VEK_END; i++) vek++;
    std::free(vp);
    cairo_new_path(c.cr);
    cairo_arc(c.cr, k.x, k.y, k.r, 0, 2 * kPi);
    cairo_path_t *path = cairo_copy_path_flat(c.cr);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
      if (path->data[i].header.type == CAIRO_PATH_LINE_TO) cairo++;
    cairo_path_destroy(path);
  }
  const double n = static_cast<double>(inputs().circles.size());
  state.counters["vek_lines_per_circle"] = vek / n;
  state.counters["cairo_lines_per_circle"] = cairo / n;
}

double exact_area(int scene) {
  if (scene == kRect) return 1e6;
  if (scene == kStar) return 1000 * 0.5 * 500 * 100 * std::sin(2 * kPi / 1000);
  double a = 0;
  if (scene == kCircles)
    for (const Circle &c : inputs().circles) a += kPi * c.r * c.r;
  return a;
}

void cairo_bench(benchmark::State &state, bool paint_bg) {
  const int scene = static_cast<int>(state.range(0));
  Cairo c;
  for (auto _ : state) {
    cairo_draw(scene, c.cr, paint_bg, kFg, kBg, [](const Circle &) {});
    benchmark::ClobberMemory();
  }
  state.SetLabel(kSceneNames[scene]);
  state.counters["area"] = cairo_area(scene);
  if (scene != kStroke) state.counters["exact"] = exact_area(scene);
  if (scene == kCircles) circle_counters(state);
}

void BM_CairoFill(benchmark::State &state) { cairo_bench(state, false); }
void BM_CairoPaintFill(benchmark::State &state) { cairo_bench(state, true); }

// The circles scene with libvek's polygons (made before the loop) as cairo's
// paths: the two rasterisers on the same edges.
void BM_CairoFillVekCircles(benchmark::State &state) {
  std::vector<std::vector<VekVpath>> polygons;
  for (const Circle &k : inputs().circles) {
    VekVpath *vp = vek_vpath_new_circle(k.x, k.y, k.r);
    int n = 0;
    while (vp[n].code != VEK_END) n++;
    polygons.emplace_back(vp, vp + n + 1);
    std::free(vp);
  }
  Cairo c;
  cairo_colour(c.cr, kFg);
  for (auto _ : state) {
    for (const std::vector<VekVpath> &vp : polygons) {
      cairo_vpath(c.cr, vp);
      cairo_fill(c.cr);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel("circles");
}

BENCHMARK(BM_VekRgbSvpAA)->DenseRange(kStar, kStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VekRgbSvpAlpha)->DenseRange(kStar, kStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VekStrokeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoFill)->DenseRange(kStar, kStroke)->Unit(benchmark::kMicrosecond);
// The scenes drawn into the whole buffer; circles are drawn each on its own.
BENCHMARK(BM_CairoPaintFill)->Arg(kStar)->Arg(kRect)->Arg(kStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoFillVekCircles)->Unit(benchmark::kMicrosecond);

// ---- Winding rules without the intersector ---------------------------------------
//
//   poly    a closed 2000-vertex polygon, vertices uniform in 1024 x 1024
//           (fixed seed), filled under non-zero (arg 0) or even-odd (arg 1)
//   walk    the 5000-segment random walk stroked 3 wide: round joins and
//           caps (arg 0), or miter joins (limit 4) and butt caps (arg 1)
// libvek either cleans the shape with the intersector and draws the clean
// SVP plainly, or draws the raw SVP with the rule renderer (the stroke's
// raw outline under non-zero).  All draw vek_rgb_svp_aa-style (background
// painted) into a 3-byte buffer; cairo paints and fills, AGG clears and
// fills (rgb24, 3 bytes a pixel, like libvek).

const std::vector<VekVpath> &random_polygon() {
  static const std::vector<VekVpath> vp = [] {
    std::mt19937 rng(2000);
    std::uniform_real_distribution<double> u(0, kSide);
    std::vector<VekPoint> pts;
    for (int i = 0; i < 2000; i++) {
      double x = u(rng), y = u(rng);
      pts.push_back({x, y});
    }
    return closed_polygon(pts);
  }();
  return vp;
}

const VekWindRule kBenchRules[] = {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_ODDEVEN};
const char *const kRuleNames[] = {"poly non-zero", "poly even-odd"};
const char *const kWalkNames[] = {"walk round", "walk miter"};

VekSvp *vek_intersected(const VekSvp *raw, VekWindRule rule) {
  VekSvpWriter *writer = vek_svp_writer_rewind_new(rule);
  vek_svp_intersector(raw, writer);
  return vek_svp_writer_rewind_reap(writer);
}

VekVpath *walk_outline(int style) {
  return vek_svp_vpath_stroke_raw(inputs().walk.data(), style ? VEK_JOIN_MITER : VEK_JOIN_ROUND,
                                  style ? VEK_CAP_BUTT : VEK_CAP_ROUND, 3, 4, kTolerance);
}

void BM_VekPolyIntersector(benchmark::State &state) {
  const VekWindRule rule = kBenchRules[state.range(0)];
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  for (auto _ : state) {
    VekSvp *raw = vek_svp_from_vpath(random_polygon().data());
    VekSvp *clean = vek_intersected(raw, rule);
    vek_rgb_svp_aa(clean, 0, 0, kSide, kSide, kFg, kBg, buf.data(), kVekStride, nullptr);
    vek_svp_free(raw);
    vek_svp_free(clean);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kRuleNames[state.range(0)]);
}

void BM_VekPolyRule(benchmark::State &state) {
  const VekWindRule rule = kBenchRules[state.range(0)];
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  for (auto _ : state) {
    VekSvp *raw = vek_svp_from_vpath(random_polygon().data());
    vek_rgb_svp_aa_rule(raw, rule, 0, 0, kSide, kSide, kFg, kBg, buf.data(), kVekStride, nullptr);
    vek_svp_free(raw);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kRuleNames[state.range(0)]);
}

// The intersector's result alone (its SVP made before the loop), drawn
// plainly: the coverage iterator on some 10^6 short segments.
void BM_VekPolyIntersectedRenderOnly(benchmark::State &state) {
  const VekWindRule rule = kBenchRules[state.range(0)];
  VekSvp *raw = vek_svp_from_vpath(random_polygon().data());
  VekSvp *clean = vek_intersected(raw, rule);
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  for (auto _ : state) {
    vek_rgb_svp_aa(clean, 0, 0, kSide, kSide, kFg, kBg, buf.data(), kVekStride, nullptr);
    benchmark::ClobberMemory();
  }
  state.counters["segs"] = clean->n_segs;
  state.SetLabel(kRuleNames[state.range(0)]);
  vek_svp_free(raw);
  vek_svp_free(clean);
}

// The even-odd result drawn in a window that cuts it (columns 300 to 1023):
// pieces left of the window add to the start values, which depend on the
// order of the active list, so the iterator keeps that order.
void BM_VekPolyIntersectedRenderCut(benchmark::State &state) {
  VekSvp *raw = vek_svp_from_vpath(random_polygon().data());
  VekSvp *clean = vek_intersected(raw, VEK_WIND_RULE_ODDEVEN);
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  for (auto _ : state) {
    vek_rgb_svp_aa(clean, 300, 0, kSide, kSide, kFg, kBg, buf.data(), kVekStride, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kRuleNames[1]);
  vek_svp_free(raw);
  vek_svp_free(clean);
}

void BM_VekWalkClean(benchmark::State &state) {
  const int style = static_cast<int>(state.range(0));
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  for (auto _ : state) {
    VekSvp *svp = vek_svp_vpath_stroke(inputs().walk.data(), style ? VEK_JOIN_MITER : VEK_JOIN_ROUND,
                                       style ? VEK_CAP_BUTT : VEK_CAP_ROUND, 3, 4, kTolerance);
    vek_rgb_svp_aa(svp, 0, 0, kSide, kSide, kFg, kBg, buf.data(), kVekStride, nullptr);
    vek_svp_free(svp);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kWalkNames[style]);
}

void BM_VekWalkRule(benchmark::State &state) {
  const int style = static_cast<int>(state.range(0));
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  for (auto _ : state) {
    VekVpath *outline = walk_outline(style);
    VekSvp *svp = vek_svp_from_vpath(outline);
    vek_rgb_svp_aa_rule(svp, VEK_WIND_RULE_NONZERO, 0, 0, kSide, kSide, kFg, kBg, buf.data(), kVekStride, nullptr);
    vek_svp_free(svp);
    std::free(outline);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kWalkNames[style]);
}

// The same with the background cleared first and the stroke composited
// over it (vek_rgb_svp_alpha_rule, opaque), as AGG draws it.
void BM_VekWalkRuleOver(benchmark::State &state) {
  const int style = static_cast<int>(state.range(0));
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  for (auto _ : state) {
    VekVpath *outline = walk_outline(style);
    VekSvp *svp = vek_svp_from_vpath(outline);
    std::memset(buf.data(), 0, buf.size());
    vek_rgb_svp_alpha_rule(svp, VEK_WIND_RULE_NONZERO, 0, 0, kSide, kSide, (kFg << 8) | 0xff, buf.data(), kVekStride);
    vek_svp_free(svp);
    std::free(outline);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kWalkNames[style]);
}

void BM_CairoPoly(benchmark::State &state) {
  Cairo c;
  for (auto _ : state) {
    cairo_colour(c.cr, kBg);
    cairo_paint(c.cr);
    cairo_colour(c.cr, kFg);
    cairo_set_fill_rule(c.cr, state.range(0) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_vpath(c.cr, random_polygon());
    cairo_fill(c.cr);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kRuleNames[state.range(0)]);
}

void BM_CairoWalk(benchmark::State &state) {
  const int style = static_cast<int>(state.range(0));
  Cairo c;
  cairo_set_tolerance(c.cr, kTolerance);
  cairo_set_line_join(c.cr, style ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(c.cr, style ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
  cairo_set_miter_limit(c.cr, 4);
  for (auto _ : state) {
    cairo_colour(c.cr, kBg);
    cairo_paint(c.cr);
    cairo_colour(c.cr, kFg);
    cairo_vpath(c.cr, inputs().walk);
    cairo_stroke(c.cr);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kWalkNames[style]);
}

// The circles as 64-gons, the same polygons for every side: libvek with
// vek_svp_from_vpath + vek_rgb_svp_aa in each circle's bounding rectangle,
// cairo and AGG filling the polygon over the buffer.
const std::vector<std::vector<VekVpath>> &circle_polygons() {
  static const std::vector<std::vector<VekVpath>> polys = [] {
    std::vector<std::vector<VekVpath>> out;
    for (const Circle &c : inputs().circles) {
      std::vector<VekPoint> pts;
      for (int k = 0; k < 64; k++)
        pts.push_back({c.x + c.r * std::cos(kPi * k / 32), c.y + c.r * std::sin(kPi * k / 32)});
      out.push_back(closed_polygon(pts));
    }
    return out;
  }();
  return polys;
}

void BM_VekCircles64(benchmark::State &state) {
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  for (auto _ : state) {
    for (const std::vector<VekVpath> &vp : circle_polygons()) {
      VekIRect r;
      vek_vpath_bbox_irect(vp.data(), &r);
      VekSvp *svp = vek_svp_from_vpath(vp.data());
      vek_render(svp, r, true, kFg, kBg, buf.data());
      vek_svp_free(svp);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel("circles 64-gons");
}

void BM_CairoCircles64(benchmark::State &state) {
  Cairo c;
  cairo_colour(c.cr, kFg);
  for (auto _ : state) {
    for (const std::vector<VekVpath> &vp : circle_polygons()) {
      cairo_vpath(c.cr, vp);
      cairo_fill(c.cr);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel("circles 64-gons");
}

// The limit for the rectangle scene: a memset of the 3-byte buffer.
void BM_MemsetRgbBuffer(benchmark::State &state) {
  std::vector<uint8_t> buf(static_cast<size_t>(kVekStride) * kSide);
  int v = 0;
  for (auto _ : state) {
    std::memset(buf.data(), ++v & 0xff, buf.size());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_VekPolyIntersector)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VekPolyRule)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VekPolyIntersectedRenderOnly)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VekPolyIntersectedRenderCut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPoly)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VekWalkClean)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VekWalkRule)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VekWalkRuleOver)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoWalk)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VekCircles64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoCircles64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemsetRgbBuffer)->Unit(benchmark::kMicrosecond);

// ---- AGG ---------------------------------------------------------------------------
//
// The same scenes through AGG's scan-line rasteriser (rasterizer_scanline_aa,
// scanline_p8, solid rendering into rgb24), where pkg-config found libagg.
#ifdef VEK_PEER_AGG

struct Agg {
  std::vector<uint8_t> buf = std::vector<uint8_t>(static_cast<size_t>(kVekStride) * kSide);
  agg::rendering_buffer rbuf{buf.data(), kSide, kSide, kVekStride};
  agg::pixfmt_rgb24 pixf{rbuf};
  agg::renderer_base<agg::pixfmt_rgb24> base{pixf};
  agg::rasterizer_scanline_aa<> ras;
  agg::scanline_p8 sl;

  void clear(uint32_t c) { base.clear(colour(c)); }
  static agg::rgba8 colour(uint32_t c) { return agg::rgba8(c >> 16 & 0xff, c >> 8 & 0xff, c & 0xff); }
  void add(const std::vector<VekVpath> &vp) {
    for (const VekVpath &p : vp) {
      if (p.code == VEK_END) break;
      if (p.code == VEK_LINETO)
        ras.line_to_d(p.x, p.y);
      else
        ras.move_to_d(p.x, p.y);
    }
  }
  void fill(uint32_t c) { agg::render_scanlines_aa_solid(ras, sl, base, colour(c)); }
};

agg::path_storage agg_path(const std::vector<VekVpath> &vp) {
  agg::path_storage path;
  for (const VekVpath &p : vp) {
    if (p.code == VEK_END) break;
    if (p.code == VEK_LINETO)
      path.line_to(p.x, p.y);
    else
      path.move_to(p.x, p.y);
  }
  return path;
}

// Scenes star, circles and rect of the tables above: AGG composites over
// the buffer; the star and the rectangle clear it first (as vek_rgb_svp_aa
// paints it).
void BM_AggFill(benchmark::State &state) {
  const int scene = static_cast<int>(state.range(0));
  Agg a;
  for (auto _ : state) {
    if (scene == kCircles) {
      for (const Circle &c : inputs().circles) {
        agg::ellipse e(c.x, c.y, c.r, c.r);
        a.ras.reset();
        a.ras.add_path(e);
        a.fill(kFg);
      }
    } else {
      a.clear(kBg);
      a.ras.reset();
      a.add(scene == kStar ? inputs().star : inputs().rect);
      a.fill(kFg);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(kSceneNames[scene]);
}

void BM_AggPoly(benchmark::State &state) {
  Agg a;
  a.ras.filling_rule(state.range(0) ? agg::fill_even_odd : agg::fill_non_zero);
  for (auto _ : state) {
    a.clear(kBg);
    a.ras.reset();
    a.add(random_polygon());
    a.fill(kFg);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kRuleNames[state.range(0)]);
}

void BM_AggWalk(benchmark::State &state) {
  const int style = static_cast<int>(state.range(0));
  Agg a;
  for (auto _ : state) {
    agg::path_storage path = agg_path(inputs().walk);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(3);
    stroke.line_join(style ? agg::miter_join : agg::round_join);
    stroke.line_cap(style ? agg::butt_cap : agg::round_cap);
    stroke.miter_limit(4);
    a.clear(kBg);
    a.ras.reset();
    a.ras.add_path(stroke);
    a.fill(kFg);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kWalkNames[style]);
}

void BM_AggCircles64(benchmark::State &state) {
  Agg a;
  for (auto _ : state) {
    for (const std::vector<VekVpath> &vp : circle_polygons()) {
      a.ras.reset();
      a.add(vp);
      a.fill(kFg);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel("circles 64-gons");
}

BENCHMARK(BM_AggFill)->DenseRange(kStar, kRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AggCircles64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AggPoly)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggWalk)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

#endif

// ---- Boolean operations --------------------------------------------------------

// Two 5000-vertex stars, radii 400 and 300 around (500, 500), 410 and 290
// around (560, 530): the thin spikes of one cross many spikes of the other.
const std::vector<VekPoint> &star_a() {
  static const std::vector<VekPoint> p = star_points(5000, 500, 500, 400, 300);
  return p;
}
const std::vector<VekPoint> &star_b() {
  static const std::vector<VekPoint> p = star_points(5000, 560, 530, 410, 290);
  return p;
}

// The star as libvek's operations take it: through the intersector.
VekSvp *vek_clean(const std::vector<VekPoint> &pts) {
  std::vector<VekVpath> vp = closed_polygon(pts);
  VekSvp *raw = vek_svp_from_vpath(vp.data());
  VekSvpWriter *writer = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  vek_svp_intersector(raw, writer);
  vek_svp_free(raw);
  return vek_svp_writer_rewind_reap(writer);
}

// Inside lies right of segments with dir 1: -integral of x dy there, +elsewhere.
double svp_area(const VekSvp *svp) {
  double a = 0;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    double sa = 0;
    for (int j = 1; j < s.n_points; j++)
      sa += 0.5 * (s.points[j].x + s.points[j - 1].x) * (s.points[j].y - s.points[j - 1].y);
    a += s.dir ? -sa : sa;
  }
  return a;
}

ClipperLib::Path clipper_path(const std::vector<VekPoint> &pts) {
  ClipperLib::Path p;
  for (const VekPoint &q : pts)
    p.push_back({static_cast<ClipperLib::cInt>(std::lround(q.x * 1000)),
                 static_cast<ClipperLib::cInt>(std::lround(q.y * 1000))});
  return p;
}

const char *const kOpNames[] = {"union", "intersection"};

VekSvp *vek_op(int op, const VekSvp *a, const VekSvp *b) {
  return op == 0 ? vek_svp_union(a, b) : vek_svp_intersect(a, b);
}

// state.range(0): 0 union, 1 intersection.  With `build`, the loop also takes
// both stars from their vertices through the intersector.
void vek_bool(benchmark::State &state, bool build) {
  const int op = static_cast<int>(state.range(0));
  VekSvp *a = vek_clean(star_a()), *b = vek_clean(star_b());
  VekSvp *r = vek_op(op, a, b);
  state.counters["area"] = svp_area(r);
  state.counters["segs_out"] = r->n_segs;
  vek_svp_free(r);
  for (auto _ : state) {
    if (build) {
      vek_svp_free(a);
      vek_svp_free(b);
      a = vek_clean(star_a());
      b = vek_clean(star_b());
    }
    r = vek_op(op, a, b);
    benchmark::DoNotOptimize(r->n_segs);
    vek_svp_free(r);
  }
  vek_svp_free(a);
  vek_svp_free(b);
  state.SetLabel(kOpNames[op]);
}

// With `build`, the loop also adds both paths to a new Clipper; else one
// Clipper keeps them and only Execute runs in the loop.
void clipper_bool(benchmark::State &state, bool build) {
  const ClipperLib::ClipType type = state.range(0) == 0 ? ClipperLib::ctUnion : ClipperLib::ctIntersection;
  const ClipperLib::Path a = clipper_path(star_a()), b = clipper_path(star_b());
  ClipperLib::Clipper kept;
  kept.AddPath(a, ClipperLib::ptSubject, true);
  kept.AddPath(b, ClipperLib::ptClip, true);
  ClipperLib::Paths out;
  for (auto _ : state) {
    out.clear();
    if (build) {
      ClipperLib::Clipper c;
      c.AddPath(a, ClipperLib::ptSubject, true);
      c.AddPath(b, ClipperLib::ptClip, true);
      c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } else {
      kept.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    }
    benchmark::DoNotOptimize(out.data());
  }
  double area = 0, points = 0;
  for (const ClipperLib::Path &p : out) area += ClipperLib::Area(p), points += static_cast<double>(p.size());
  state.counters["area"] = area / 1e6;
  state.counters["points_out"] = points;
  state.SetLabel(kOpNames[state.range(0)]);
}

void BM_VekBoolean(benchmark::State &state) { vek_bool(state, false); }
void BM_VekBooleanFromVertices(benchmark::State &state) { vek_bool(state, true); }
void BM_ClipperExecute(benchmark::State &state) { clipper_bool(state, false); }
void BM_ClipperAddExecute(benchmark::State &state) { clipper_bool(state, true); }
BENCHMARK(BM_VekBoolean)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VekBooleanFromVertices)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperExecute)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperAddExecute)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// ---- A random polygon cleaned under the non-zero rule ---------------------------

// 2000 vertices uniform in the canvas, closed: about 460 000 self-crossings.
const std::vector<VekPoint> &random_polygon_points() {
  static const std::vector<VekPoint> p = [] {
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(0, kSide);
    std::vector<VekPoint> pts;
    for (int i = 0; i < 2000; i++) pts.push_back({u(rng), u(rng)});
    return pts;
  }();
  return p;
}

// libvek: vek_svp_from_vpath, then the intersector with the non-zero
// rewinding writer, from the vertices each time.
void BM_VekCleanRandomPolygon(benchmark::State &state) {
  const std::vector<VekVpath> vp = closed_polygon(random_polygon_points());
  VekSvp *r = vek_clean(random_polygon_points());
  state.counters["area"] = svp_area(r);
  state.counters["segs_out"] = r->n_segs;
  vek_svp_free(r);
  for (auto _ : state) {
    VekSvp *raw = vek_svp_from_vpath(vp.data());
    VekSvpWriter *writer = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
    vek_svp_intersector(raw, writer);
    vek_svp_free(raw);
    r = vek_svp_writer_rewind_reap(writer);
    benchmark::DoNotOptimize(r->n_segs);
    vek_svp_free(r);
  }
}

// Clipper on the same vertices times 1000, rounded: state.range(0) 0 runs
// SimplifyPolygon, 1 a Union of the one path, both with pftNonZero.
void BM_ClipperCleanRandomPolygon(benchmark::State &state) {
  const ClipperLib::Path path = clipper_path(random_polygon_points());
  ClipperLib::Paths out;
  for (auto _ : state) {
    out.clear();
    if (state.range(0) == 0) {
      ClipperLib::SimplifyPolygon(path, out, ClipperLib::pftNonZero);
    } else {
      ClipperLib::Clipper c;
      c.AddPath(path, ClipperLib::ptSubject, true);
      c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    }
    benchmark::DoNotOptimize(out.data());
  }
  double area = 0, points = 0;
  for (const ClipperLib::Path &p : out) area += ClipperLib::Area(p), points += static_cast<double>(p.size());
  state.counters["area"] = std::fabs(area) / 1e6;
  state.counters["points_out"] = points;
  state.SetLabel(state.range(0) == 0 ? "SimplifyPolygon" : "Union");
}

BENCHMARK(BM_VekCleanRandomPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperCleanRandomPolygon)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
