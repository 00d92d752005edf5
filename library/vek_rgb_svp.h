/* Drawing SVPs into RGB buffers with exact-area anti-aliasing.
 *
 * The rectangle x0 <= x < x1, y0 <= y < y1 is in the SVP's coordinates
 * (pixels); buf addresses pixel (x0, y0) and rows are rowstride bytes apart.
 * Only pixels of the rectangle are written; an empty rectangle draws and
 * reads nothing. */
#ifndef VEK_RGB_SVP_H
#define VEK_RGB_SVP_H

#include <stdint.h>

#include "vek_alphagamma.h"
#include "vek_misc.h"
#include "vek_svp_intersect.h"

VEK_BEGIN_DECLS

/* Paints every pixel of the rectangle with the colour between bg (no
 * coverage) and fg (full coverage), colours 0xRRGGBB with a top byte of 0.
 * With an alphagamma the interpolation runs in its linear scale. */
VEK_API void vek_rgb_svp_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, uint32_t fg_color, uint32_t bg_color,
                            uint8_t *buf, int rowstride, const VekAlphaGamma *alphagamma);
/* Blends the colour 0xRRGGBBAA (AA the opacity, 255 opaque) over the buffer
 * in proportion to coverage; uncovered pixels are left untouched. */
VEK_API void vek_rgb_svp_alpha(const VekSvp *svp, int x0, int y0, int x1, int y1, uint32_t rgba, uint8_t *buf,
                               int rowstride);

/* Extensions: the two renderers with each pixel's coverage mapped through
 * a winding rule (see vek_svp_render_aa_rule), which fills a raw SVP, one
 * that may overlap itself, under that rule without the intersector.  A
 * rule outside the four warns and draws nothing. */
VEK_API void vek_rgb_svp_aa_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, uint32_t fg_color,
                                 uint32_t bg_color, uint8_t *buf, int rowstride, const VekAlphaGamma *alphagamma);
VEK_API void vek_rgb_svp_alpha_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, uint32_t rgba,
                                    uint8_t *buf, int rowstride);

VEK_END_DECLS

#endif
