// Painting on a Canvas through libvek's render pipeline.
//
// Every drawing operation is one render over a pixel rectangle of the
// canvas (premultiplied RGBA, 8 bits): an image source says what colour each
// pixel gets (a solid colour, a gradient, a layer, a picture), mask sources
// say how much of it: the coverage of the shape, times that of every clip
// region in force, times an overall opacity.
//
// Records:
//  - Area: a raw SVP in device pixels (straight from the polyline, edges
//    crossing freely) and the winding rule its coverage is mapped through.
//    fill_area is the one place that decides how a polyline becomes an
//    Area; strokes are their raw outlines filled under the non-zero rule.
//  - ClipRegion: a clean SVP (non-overlapping, winding 1 inside), in device
//    pixels, as the sweep and the boolean operations make it; or nothing at
//    all (clips everything away).
//  - ClipStack: the clip regions in force, applied together (their
//    coverages multiply), and the box outside which nothing can show.
#ifndef VEKDRAW_RASTER_H
#define VEKDRAW_RASTER_H

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "canvas.h"
#include "geometry.h"
#include "libvek.h"

namespace vekdraw {

struct SvpFree {
  void operator()(VekSvp *svp) const { vek_svp_free(svp); }
};
using SvpHandle = std::unique_ptr<VekSvp, SvpFree>;

struct Area {
  SvpHandle svp;
  VekWindRule rule = VEK_WIND_RULE_NONZERO;
  bool empty() const { return svp == nullptr || svp->n_segs == 0; }
};

// The area that `path` (closed subpaths, device pixels) covers under `rule`.
Area fill_area(const Polyline &path, VekWindRule rule);

// A clip region: the area of `path` under `rule` as a clean SVP.
SvpHandle clip_region(const Polyline &path, VekWindRule rule);
// New regions: the union and the intersection of two regions.
SvpHandle region_union(const VekSvp *a, const VekSvp *b);
SvpHandle region_intersect(const VekSvp *a, const VekSvp *b);

struct ClipStack {
  std::vector<const VekSvp *> regions;                              // borrowed; each non-empty
  PixelBox box{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2}; // nothing outside it shows
};

// The pixels an SVP may touch.
PixelBox svp_box(const VekSvp *svp);

// Sets up the image source of a render: called with the render before it is
// invoked; returns false when it attached nothing (the render is then freed
// unpainted).
using ImageSetup = std::function<bool(VekRender *)>;

// Paints `area` with the image source that `setup` attaches, scaled by
// opacity (0 to 1) and by the clips.
void paint_area(Canvas *canvas, const Area &area, const ImageSetup &setup, double opacity, const ClipStack &clips);

// Paints from now on in at most `bands` threads (1 to 16; default 16):
// tests and benchmarks compare the banded output with the single pass.
void set_band_limit(int bands);

// Composites a layer of the same size as the canvas onto it with opacity,
// through the clips.
void composite_layer(Canvas *canvas, const Canvas &layer, double opacity, const ClipStack &clips);

// Draws a picture (straight RGBA, w x h, rows of 4 * w bytes) mapped to the
// device by m, nearest-neighbour sampled at pixel centres, through the
// clips.
void draw_picture(Canvas *canvas, const uint8_t *rgba, int w, int h, const Affine &m, double opacity,
                  const ClipStack &clips);

} // namespace vekdraw

#endif
