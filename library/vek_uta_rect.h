/* Microtile array of a pixel rectangle. */
#ifndef VEK_UTA_RECT_H
#define VEK_UTA_RECT_H

#include "vek_uta.h"

VEK_BEGIN_DECLS

/* A new array covering exactly the pixels of bbox.  An empty or reversed
 * rectangle gives one empty tile, the tile of (bbox->x0, bbox->y0). */
VEK_API VekUta *vek_uta_from_irect(const VekIRect *bbox);

VEK_END_DECLS

#endif
