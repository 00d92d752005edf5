/* The render pipeline: one pass over a rectangle of a destination buffer that
 * combines one image source (what colour each pixel gets) with any number of
 * mask sources (how much of it each pixel gets).
 *
 * Records and their invariants:
 *  - VekRender describes the rectangle x0 <= x < x1, y0 <= y < y1 of a
 *    destination of n_chan colour samples per pixel (1 to 16), plus one alpha
 *    sample unless dest_alpha is VEK_ALPHA_NONE; a sample is a byte at depth 8
 *    and a native-order 16-bit word at depth 16.  Pixel x of a row lies at
 *    index x - x0 of that row; row y starts at dest_buf + (y - y0) * dest_stride.
 *  - Coverage runs: the first n_runs entries of runs, in increasing x.  Entry
 *    i covers columns runs[i].x to runs[i + 1].x - 1 with runs[i].alpha; the
 *    last entry only closes the previous run.  alpha is biased 8.16 coverage:
 *    c in 0..1 is c * 0xff0000 + 0x8000, so alpha >> 16 is the 8-bit level.
 *    Rows with n_runs < 2 have no coverage.
 *  - Span edges (only when want_spans): increasing x where coverage turns
 *    from none (alpha <= 0x80ff) to some and back, in pairs; a stretch that
 *    reaches the right edge is closed by x1.
 *  - mask_row holds one sample of the destination depth per column; the
 *    first non-driving mask source stores into it, the others multiply.
 *  - Opacities are 16.16 fractions: 0x10000 is 1.
 *  - A render object owns every source attached to it and all its row
 *    buffers; vek_render_invoke releases all of them with the object.
 *
 * Every row sees its callbacks in this order: non-driving masks (building
 * mask_row), clear, image source (image_row or final pixels), compositing
 * (image_row into the destination through runs and mask_row). */
#ifndef VEK_RENDER_H
#define VEK_RENDER_H

#include <stdint.h>

#include "vek_alphagamma.h"
#include "vek_misc.h"

VEK_BEGIN_DECLS

#define VEK_RENDER_MAX_CHANNELS 16
#define VEK_RENDER_MAX_DEPTH 16

/* Alpha layout of a row of pixels. */
typedef enum VEK_ENUM_INT {
  VEK_ALPHA_NONE = 0,         /* colour samples only */
  VEK_ALPHA_STRAIGHT = 1,     /* alpha follows; colour not premultiplied */
  VEK_ALPHA_PREMULTIPLIED = 2 /* alpha follows; colour premultiplied */
} VekAlphaType;

/* Image source flags reported by negotiate. */
#define VEK_IMAGE_SOURCE_CLEARS 1     /* applies the clear value itself */
#define VEK_IMAGE_SOURCE_COMPOSITES 2 /* writes final pixels itself */

typedef struct {
  int x;          /* first column of the run */
  uint32_t alpha; /* biased 8.16 coverage */
} VekCoverageRun;

typedef struct _VekRender VekRender;
typedef struct _VekRenderCallback VekRenderCallback;
typedef struct _VekImageSource VekImageSource;
typedef struct _VekMaskSource VekMaskSource;

/* A per-row participant.  render paints or prepares the row y whose
 * destination sample 0 of pixel (x0, y) is at dest; done is called once after
 * the last row and releases what the record owns. */
struct _VekRenderCallback {
  void (*render)(VekRenderCallback *self, VekRender *render, uint8_t *dest, int y);
  void (*done)(VekRenderCallback *self, VekRender *render);
};

/* negotiate must set super.render, write the flags and, unless it reports
 * VEK_IMAGE_SOURCE_COMPOSITES, the depth (8 or 16) and alpha layout of the
 * image row its render produces. */
struct _VekImageSource {
  VekRenderCallback super;
  void (*negotiate)(VekImageSource *self, VekRender *render, int *p_flags, int *p_depth, VekAlphaType *p_alpha);
};

/* can_drive: how well the source drives the row loop (<= 0: not at all).
 * invoke_driver: the elected driver runs every row through
 * vek_render_invoke_callbacks and releases itself.  prepare: every other mask
 * source, before the first row; it sets super.render, which then stores
 * (first 1) or multiplies (first 0) its coverage into mask_row. */
struct _VekMaskSource {
  VekRenderCallback super;
  int (*can_drive)(VekMaskSource *self, VekRender *render);
  void (*invoke_driver)(VekMaskSource *self, VekRender *render);
  void (*prepare)(VekMaskSource *self, VekRender *render, int first);
};

struct _VekRender {
  int x0, y0, x1, y1;
  uint8_t *dest_buf;
  int dest_stride;
  int n_chan;
  int depth;
  VekAlphaType dest_alpha;
  int clear_requested;
  uint16_t clear_pixel[VEK_RENDER_MAX_CHANNELS + 1];
  uint32_t global_opacity;
  int composite_mode;
  VekAlphaGamma *alpha_gamma;
  uint8_t *mask_row;
  int image_depth;
  VekAlphaType image_alpha;
  uint8_t *image_row;
  int n_runs;
  VekCoverageRun *runs;
  int n_span_edges;
  int *span_edges;
  int want_spans;
  VekImageSource *image_source;
  int n_mask_sources;
  VekMaskSource **mask_sources;
  int n_row_callbacks;
  VekRenderCallback **row_callbacks;
};

/* A new render object for the rectangle, or NULL (with a message) when n_chan
 * lies outside 1..16, depth exceeds 16 or x0 >= x1. */
VEK_API VekRender *vek_render_new(int x0, int y0, int x1, int y1, uint8_t *dest_buf, int dest_stride, int n_chan,
                                  int depth, VekAlphaType dest_alpha, VekAlphaGamma *alpha_gamma);

/* Requests a clear to n_chan samples (plus alpha when the destination has
 * it) on the 16-bit scale. */
VEK_API void vek_render_clear(VekRender *render, const uint16_t *clear_color);

/* Requests a clear to 0xRRGGBB; three-channel renders only. */
VEK_API void vek_render_clear_rgb(VekRender *render, uint32_t clear_rgb);

/* Multiplies the global opacity by a 16.16 opacity. */
VEK_API void vek_render_mask_solid(VekRender *render, uint32_t opacity);

VEK_API void vek_render_add_mask_source(VekRender *render, VekMaskSource *mask_source);

/* Attaches the image source; a second one is reported and released. */
VEK_API void vek_render_add_image_source(VekRender *render, VekImageSource *image_source);

/* Paints the rectangle, then releases the render object and its sources.
 * Without an image source nothing is painted and nothing is released (see
 * vek_render_free). */
VEK_API void vek_render_invoke(VekRender *render);

/* Extension: releases a render object that will not be invoked, with the
 * image source and every mask source attached to it (each through its done
 * function).  NULL is accepted.  A render passed to vek_render_invoke has
 * been released already when it painted; call this only otherwise. */
VEK_API void vek_render_free(VekRender *render);

/* Calls every row callback, in order, for the row y at dest. */
VEK_API void vek_render_invoke_callbacks(VekRender *render, uint8_t *dest, int y);

/* The shared clear and compositing callbacks. */
VEK_API extern const VekRenderCallback vek_render_clear_rgb8_obj;
VEK_API extern const VekRenderCallback vek_render_clear_8_obj;
VEK_API extern const VekRenderCallback vek_render_clear_16_obj;
VEK_API extern const VekRenderCallback vek_render_composite_obj;
VEK_API extern const VekRenderCallback vek_render_composite_8_obj;
VEK_API extern const VekRenderCallback vek_render_composite_8_opt1_obj;
VEK_API extern const VekRenderCallback vek_render_composite_8_opt2_obj;

/* Attaches an opaque solid image source of n_chan samples (16-bit scale). */
VEK_API void vek_render_image_solid(VekRender *render, const uint16_t *color);

VEK_END_DECLS

#endif
