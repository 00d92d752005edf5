/* Drawing the coverage of an SVP into a gray buffer (one byte a pixel). */
#ifndef VEK_GRAY_SVP_H
#define VEK_GRAY_SVP_H

#include <stdint.h>

#include "vek_misc.h"
#include "vek_svp_intersect.h"

VEK_BEGIN_DECLS

/* Writes every pixel of the rectangle x0 <= x < x1, y0 <= y < y1 with its
 * 8-bit coverage (0 uncovered, 255 fully covered); buf addresses pixel
 * (x0, y0), rows rowstride bytes apart.  An empty rectangle draws and reads
 * nothing. */
VEK_API void vek_gray_svp_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, uint8_t *buf, int rowstride);

/* Extension: vek_gray_svp_aa with each pixel's coverage mapped through a
 * winding rule (see vek_svp_render_aa_rule), which fills a raw SVP under
 * that rule without the intersector.  A rule outside the four warns and
 * draws nothing. */
VEK_API void vek_gray_svp_aa_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, uint8_t *buf,
                                  int rowstride);

VEK_END_DECLS

#endif
