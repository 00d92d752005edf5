/* Rectangle lists from microtile arrays, for repainting. */
#ifndef VEK_RECT_UTA_H
#define VEK_RECT_UTA_H

#include "vek_uta.h"

VEK_BEGIN_DECLS

/* A new array (released with free) of pixel rectangles that together cover
 * every box of uta; *p_n_rects receives their number, which may be 0.
 * Neighbouring boxes are joined while the joined rectangle stays within
 * max_width x max_height pixels; a single tile is reported whole whatever
 * the limits.  uta does not change. */
VEK_API VekIRect *vek_rect_list_from_uta(const VekUta *uta, int max_width, int max_height, int *p_n_rects);

VEK_END_DECLS

#endif
