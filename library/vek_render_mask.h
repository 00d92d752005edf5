/* The buffer mask source: multiplies the coverage of a render by an 8-bit
 * mask held by the caller (0 none, 255 full).  It never drives; outside its
 * rectangle it means no coverage.  Several masks on one render multiply. */
#ifndef VEK_RENDER_MASK_H
#define VEK_RENDER_MASK_H

#include <stdint.h>

#include "vek_misc.h"
#include "vek_render.h"

VEK_BEGIN_DECLS

/* Attaches the mask covering x0 <= x < x1, y0 <= y < y1 in render pixel
 * coordinates; mask_buf points to the byte of (x0, y0), rows mask_stride
 * bytes apart.  The buffer must stay valid until vek_render_invoke returns. */
VEK_API void vek_render_mask(VekRender *render, int x0, int y0, int x1, int y1, const uint8_t *mask_buf,
                             int mask_stride);

VEK_END_DECLS

#endif
