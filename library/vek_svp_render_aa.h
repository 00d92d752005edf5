/* Exact-area anti-aliased coverage of an SVP, scan line by scan line.
 *
 * A scan line is described by a start value and steps with strictly
 * increasing x: the coverage of column c is start plus the deltas of the
 * steps with x <= c.  One fully covered pixel is 0xff0000; the start value
 * carries a bias of 0x8000, so coverage >> 16 is the 8-bit coverage rounded
 * to nearest. */
#ifndef VEK_SVP_RENDER_AA_H
#define VEK_SVP_RENDER_AA_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

typedef struct {
  int x;     /* pixel column, x0 <= x < x1 */
  int delta; /* change of coverage from column x - 1 to column x */
} VekSvpRenderAAStep;

typedef struct _VekSvpRenderAAIter VekSvpRenderAAIter;

/* Scan-line callback: steps belong to the iterator and stay valid only for
 * the duration of the call. */
typedef void (*VekSvpRenderAACallback)(void *callback_data, int y, int start, VekSvpRenderAAStep *steps,
                                       int n_steps);

VEK_API VekSvpRenderAAIter *vek_svp_render_aa_iter(const VekSvp *svp, int x0, int y0, int x1, int y1);
VEK_API void vek_svp_render_aa_iter_step(VekSvpRenderAAIter *iter, int *p_start, VekSvpRenderAAStep **p_steps,
                                         int *p_n_steps);
VEK_API void vek_svp_render_aa_iter_done(VekSvpRenderAAIter *iter);

/* Calls callback once per scan line y0 .. y1 - 1, in increasing order. */
VEK_API void vek_svp_render_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, VekSvpRenderAACallback callback,
                               void *callback_data);

VEK_END_DECLS

#endif
