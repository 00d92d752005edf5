// The renders: the shape's SVP (or nothing) drives the rows, each clip
// region is one more SVP mask source, the opacity is the render's global
// opacity, and the image source is the paint, a layer or a picture.  The
// layer and picture sources are image sources of our own that hand the
// pipeline premultiplied RGBA rows.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vekdraw {
namespace {

SvpHandle empty_svp() {
  VekVpath end = {VEK_END, 0, 0};
  return SvpHandle(vek_svp_from_vpath(&end));
}

// The render over box of the canvas, or null for an empty box.
VekRender *new_render(Canvas *canvas, const PixelBox &box) {
  if (box.empty()) return nullptr;
  canvas->mark_dirty(box);
  return vek_render_new(box.x0, box.y0, box.x1, box.y1, canvas->at(box.x0, box.y0), canvas->stride(), 3, 8,
                        VEK_ALPHA_PREMULTIPLIED, nullptr);
}

uint32_t opacity_fraction(double opacity) {
  return static_cast<uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 0x10000));
}

// Attaches the clips, the opacity and (through setup) the image source,
// then paints; a render left without an image source is freed unpainted.
void finish_render(VekRender *render, const ClipStack &clips, double opacity, const ImageSetup &setup) {
  for (const VekSvp *region : clips.regions) vek_render_svp(render, region);
  if (opacity < 1) vek_render_mask_solid(render, opacity_fraction(opacity));
  if (!setup(render) || render->image_source == nullptr) {
    vek_render_free(render);
    return;
  }
  vek_render_invoke(render);
}

// ---- Image sources of premultiplied RGBA rows ---------------------------------

// Fills image_row (premultiplied RGBA, 8 bits) for row y of the render.
using RowFill = void (*)(const void *data, VekRender *render, uint8_t *row, int y);

struct RowSource {
  VekImageSource super;
  RowFill fill;
  const void *data;
};

void row_source_render(VekRenderCallback *self, VekRender *render, uint8_t *, int y) {
  RowSource *z = reinterpret_cast<RowSource *>(self);
  z->fill(z->data, render, render->image_row, y);
}

void row_source_done(VekRenderCallback *self, VekRender *) { std::free(self); }

void row_source_negotiate(VekImageSource *self, VekRender *, int *p_flags, int *p_depth, VekAlphaType *p_alpha) {
  self->super.render = row_source_render;
  *p_flags = 0;
  *p_depth = 8;
  *p_alpha = VEK_ALPHA_PREMULTIPLIED;
}

void attach_row_source(VekRender *render, RowFill fill, const void *data) {
  RowSource *z = static_cast<RowSource *>(std::malloc(sizeof(RowSource)));
  if (z == nullptr) return;
  z->super.super.render = nullptr;
  z->super.super.done = row_source_done;
  z->super.negotiate = row_source_negotiate;
  z->fill = fill;
  z->data = data;
  vek_render_add_image_source(render, &z->super);
}

void fill_from_layer(const void *data, VekRender *render, uint8_t *row, int y) {
  const Canvas *layer = static_cast<const Canvas *>(data);
  std::memcpy(row, layer->at(render->x0, y), static_cast<size_t>(render->x1 - render->x0) * 4);
}

// A picture premultiplied once, with the inverse of its device matrix.
struct Picture {
  std::vector<uint8_t> pixels; // premultiplied RGBA
  int w, h;
  double inverse[6];
};

void fill_from_picture(const void *data, VekRender *render, uint8_t *row, int y) {
  const Picture *p = static_cast<const Picture *>(data);
  std::memset(row, 0, static_cast<size_t>(render->x1 - render->x0) * 4);
  int x0 = render->x0, x1 = render->x1;
  vek_rgb_affine_run(&x0, &x1, y, p->w, p->h, p->inverse);
  const double *m = p->inverse;
  for (int x = x0; x < x1; x++) {
    // The source pixel under the destination pixel's centre; the run keeps
    // it inside the picture, the clamps guard the last bit of rounding.
    const double cx = x + 0.5, cy = y + 0.5;
    int sx = static_cast<int>(std::floor(m[0] * cx + m[2] * cy + m[4]));
    int sy = static_cast<int>(std::floor(m[1] * cx + m[3] * cy + m[5]));
    sx = std::clamp(sx, 0, p->w - 1);
    sy = std::clamp(sy, 0, p->h - 1);
    std::memcpy(row + static_cast<size_t>(x - render->x0) * 4, &p->pixels[(static_cast<size_t>(sy) * p->w + sx) * 4],
                4);
  }
}

PixelBox clip_box(const Canvas &canvas, const ClipStack &clips) { return intersect(canvas.bounds(), clips.box); }

// Large shapes are painted in horizontal bands, one thread each: the bands
// write disjoint rows, and libvek keeps no state between calls, so the
// renders share only the SVP and the clips, which they read.  A shape of
// fewer than kBandSegments segments is not worth a thread's start-up; a
// band is at least kBandRows rows (the iterator of each band walks the
// segments down to its top once); at most kMaxBands threads.
constexpr int kBandSegments = 8192;
constexpr int kBandRows = 32;
constexpr int kMaxBands = 16;

int band_limit = kMaxBands;

int band_count(int n_segs, int rows) {
  if (n_segs < kBandSegments) return 1;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, std::min({cores, band_limit, rows / kBandRows}));
}

} // namespace

void set_band_limit(int bands) { band_limit = std::clamp(bands, 1, kMaxBands); }

// The fill step: the raw SVP of the polyline, whose coverage the rule
// renderer maps through the rule pixel by pixel.  No crossing is computed,
// so a path of many self-intersections costs what its edges cost; a pixel
// that holds a crossing gets the rule applied to its summed area.
Area fill_area(const Polyline &path, VekWindRule rule) {
  Area area;
  if (polyline_empty(path)) return area;
  area.svp.reset(vek_svp_from_vpath(path.data()));
  area.rule = rule;
  return area;
}

SvpHandle clip_region(const Polyline &path, VekWindRule rule) {
  if (polyline_empty(path)) return empty_svp();
  SvpHandle raw(vek_svp_from_vpath(path.data()));
  VekSvpWriter *writer = vek_svp_writer_rewind_new(rule);
  vek_svp_intersector(raw.get(), writer);
  return SvpHandle(vek_svp_writer_rewind_reap(writer));
}

SvpHandle region_union(const VekSvp *a, const VekSvp *b) { return SvpHandle(vek_svp_union(a, b)); }

SvpHandle region_intersect(const VekSvp *a, const VekSvp *b) {
  if (a->n_segs == 0 || b->n_segs == 0) return empty_svp();
  return SvpHandle(vek_svp_intersect(a, b));
}

PixelBox svp_box(const VekSvp *svp) {
  VekDRect r;
  vek_drect_svp(&r, svp);
  if (!(r.x1 > r.x0) || !(r.y1 > r.y0)) return {};
  // Clamp before converting: the bounds stay far inside the int range.
  auto lo = [](double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9))); };
  auto hi = [](double v) { return static_cast<int>(std::ceil(std::clamp(v, -1e9, 1e9))); };
  return {lo(r.x0), lo(r.y0), hi(r.x1), hi(r.y1)};
}

void paint_area(Canvas *canvas, const Area &area, const ImageSetup &setup, double opacity, const ClipStack &clips) {
  if (area.empty() || !(opacity > 0)) return;
  const PixelBox shape = svp_box(area.svp.get());
  PixelBox box = intersect(shape, clip_box(*canvas, clips));
  if (box.empty()) return;
  canvas->mark_dirty(box);
  // The render starts at the shape's first column, not the clips': a piece
  // left of a render's first column would turn the coverage iterator to its
  // ordered (slower) mode.  The clip masks cover the columns in between.
  box.x0 = std::max(0, shape.x0);
  auto paint_band = [&](int y0, int y1) {
    VekRender *render = vek_render_new(box.x0, y0, box.x1, y1, canvas->at(box.x0, y0), canvas->stride(), 3, 8,
                                       VEK_ALPHA_PREMULTIPLIED, nullptr);
    vek_render_svp_rule(render, area.svp.get(), area.rule);
    finish_render(render, clips, opacity, setup);
  };
  const int bands = band_count(area.svp->n_segs, box.y1 - box.y0);
  if (bands == 1) return paint_band(box.y0, box.y1);
  std::vector<std::thread> threads;
  for (int i = 0; i < bands; i++) {
    const int y0 = box.y0 + static_cast<int>(static_cast<long long>(box.y1 - box.y0) * i / bands);
    const int y1 = box.y0 + static_cast<int>(static_cast<long long>(box.y1 - box.y0) * (i + 1) / bands);
    threads.emplace_back(paint_band, y0, y1);
  }
  for (std::thread &t : threads) t.join();
}

void composite_layer(Canvas *canvas, const Canvas &layer, double opacity, const ClipStack &clips) {
  if (!(opacity > 0)) return;
  VekRender *render = new_render(canvas, intersect(layer.dirty(), clip_box(*canvas, clips)));
  if (render == nullptr) return;
  finish_render(render, clips, opacity, [&layer](VekRender *r) {
    attach_row_source(r, fill_from_layer, &layer);
    return true;
  });
}

void draw_picture(Canvas *canvas, const uint8_t *rgba, int w, int h, const Affine &m, double opacity,
                  const ClipStack &clips) {
  if (w <= 0 || h <= 0 || !(opacity > 0)) return;
  Picture picture;
  picture.w = w;
  picture.h = h;
  vek_affine_invert(picture.inverse, m.data());
  for (double v : picture.inverse)
    if (!std::isfinite(v)) return;
  // The device box of the picture's corners.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (int corner = 0; corner < 4; corner++) {
    VekPoint p = {corner & 1 ? double(w) : 0.0, corner & 2 ? double(h) : 0.0};
    vek_affine_point(&p, &p, m.data());
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  PixelBox box = {
      static_cast<int>(std::floor(std::clamp(x0, -1e9, 1e9))), static_cast<int>(std::floor(std::clamp(y0, -1e9, 1e9))),
      static_cast<int>(std::ceil(std::clamp(x1, -1e9, 1e9))), static_cast<int>(std::ceil(std::clamp(y1, -1e9, 1e9)))};
  box = intersect(box, clip_box(*canvas, clips));
  if (box.empty()) return;
  picture.pixels.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    for (int c = 0; c < 3; c++) picture.pixels[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    picture.pixels[i + 3] = static_cast<uint8_t>(a);
  }
  VekRender *render = new_render(canvas, box);
  finish_render(render, clips, opacity, [&picture](VekRender *r) {
    attach_row_source(r, fill_from_picture, &picture);
    return true;
  });
}

} // namespace vekdraw
