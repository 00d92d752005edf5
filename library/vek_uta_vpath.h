/* Microtile coverage of lines and closed polylines. */
#ifndef VEK_UTA_VPATH_H
#define VEK_UTA_VPATH_H

#include "vek_uta.h"

VEK_BEGIN_DECLS

/* Widens the boxes of the tiles that the line from (x0, y0) to (x1, y1),
 * in pixels, crosses, to the pixels it touches there; the part of the line
 * outside the array's tiles is clipped away, and a line with a coordinate
 * that is not a finite number adds nothing.  When winding_buf is not null
 * (one int per tile, entry (row, col) at row * winding_stride + col, in
 * array-relative indices), the entry of each tile from whose bottom edge the
 * line leaves downwards, or enters upwards, changes by the sign of y1 - y0. */
VEK_API void vek_uta_add_line(VekUta *uta, double x0, double y0, double x1, double y1, int *winding_buf,
                              int winding_stride);

/* A new array covering the area enclosed by vpath, whose subpaths must be
 * closed and made of VEK_MOVETO and VEK_LINETO elements; any other element
 * gives null.  So does a path whose bounding box spans more than 2^22 tiles
 * (65536 x 65536 pixels), with a message through vek_warn. */
VEK_API VekUta *vek_uta_from_vpath(const VekVpath *vpath);

VEK_END_DECLS

#endif
