/* Exact-area anti-aliased coverage of an SVP, scan line by scan line.
 *
 * A scan line is described by a start value and steps with strictly
 * increasing x: the coverage of column c is start plus the deltas of the
 * steps with x <= c.  One fully covered pixel is 0xff0000; the start value
 * carries a bias of 0x8000, so coverage >> 16 is the 8-bit coverage rounded
 * to nearest.  Where contours overlap the sums leave that range; they are
 * accumulated modulo 2^32, and consumers take bits 16 to 23. */
#ifndef VEK_SVP_RENDER_AA_H
#define VEK_SVP_RENDER_AA_H

#include "vek_misc.h"
#include "vek_svp_intersect.h"

VEK_BEGIN_DECLS

typedef struct {
  int x;     /* pixel column, x0 <= x < x1 */
  int delta; /* change of coverage from column x - 1 to column x */
} VekSvpRenderAAStep;

/* The iterator's state.  Callers only hold a pointer to it; the fields are
 * listed so that the record's layout is part of the interface (the iterator
 * keeps more state behind it).  The four segment arrays share one block
 * with the record, allocated by vek_svp_render_aa_iter; steps holds the
 * last scan line's steps and grows with need (a line never has more than
 * x1 - x0), so a small shape in a wide window costs no more than in its
 * own bounding box. */
typedef struct _VekSvpRenderAAIter VekSvpRenderAAIter;
struct _VekSvpRenderAAIter {
  const VekSvp *svp; /* borrowed, never modified */
  int x0, x1;        /* the column range [x0, x1) */
  int y;             /* the next scan line to compute */
  int next_seg;      /* first segment not yet considered for activation */
  int *active;       /* indices of the active segments (n_segs entries) */
  int n_active;
  int *piece_ix;             /* per segment: the point that starts its current piece */
  double *piece_x;           /* per segment: x of the current piece at the top of scan line y */
  double *piece_dxdy;        /* per segment: slope of the current piece, x change per unit y */
  VekSvpRenderAAStep *steps; /* the steps of the last scan line computed */
};

/* Scan-line callback: steps belong to the iterator and stay valid only for
 * the duration of the call. */
typedef void (*VekSvpRenderAACallback)(void *callback_data, int y, int start, VekSvpRenderAAStep *steps, int n_steps);

/* A new iterator over columns [x0, x1) starting at scan line y0; y1 is not
 * used (the caller decides how many scan lines it pulls).  The SVP must
 * outlive the iterator. */
VEK_API VekSvpRenderAAIter *vek_svp_render_aa_iter(const VekSvp *svp, int x0, int y0, int x1, int y1);
/* Computes scan line iter->y, stores its description (the steps stay valid
 * until the next call or vek_svp_render_aa_iter_done) and advances y. */
VEK_API void vek_svp_render_aa_iter_step(VekSvpRenderAAIter *iter, int *p_start, VekSvpRenderAAStep **p_steps,
                                         int *p_n_steps);
/* Frees the iterator and its arrays, not the SVP. */
VEK_API void vek_svp_render_aa_iter_done(VekSvpRenderAAIter *iter);

/* Calls callback once per scan line y0 .. y1 - 1, in increasing order. */
VEK_API void vek_svp_render_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, VekSvpRenderAACallback callback,
                               void *callback_data);

/* Extension: vek_svp_render_aa with each pixel's coverage mapped through a
 * winding rule, so that a raw SVP (straight from vek_svp_from_vpath, or a
 * stroke's raw outline) fills under that rule without the intersector.
 * For c the signed coverage in pixels (the plain sum less its bias, wrapped
 * to 32 bits as always): non-zero min(|c|, 1), odd-even the distance from
 * |c| to the nearest even integer, positive c clamped to [0, 1], intersect
 * c - 1 clamped to [0, 1].  The callback gets the same contract (biased
 * start value, sorted distinct steps, one call per scan line); only columns
 * whose mapped value changes have a step.  Exact wherever a pixel holds no
 * crossing of edges; a pixel with one gets the rule applied to its summed
 * area.  A rule outside the four warns and calls nothing. */
VEK_API void vek_svp_render_aa_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1,
                                    VekSvpRenderAACallback callback, void *callback_data);

VEK_END_DECLS

#endif
