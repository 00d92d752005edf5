/* Drawing a pixel buffer, transformed by an affine matrix, into an 8-bit RGB
 * buffer: RGBA buffers are blended, RGB buffers copied.  The conventions are
 * those of vek_rgb_affine.h. */
#ifndef VEK_RGB_PIXBUF_AFFINE_H
#define VEK_RGB_PIXBUF_AFFINE_H

#include "vek_pixbuf.h"
#include "vek_rgb_affine.h"

VEK_BEGIN_DECLS

/* Warns and draws nothing unless the buffer is VEK_PIX_RGB with 8-bit
 * samples and 3 channels (4 with alpha). */
VEK_API void vek_rgb_pixbuf_affine(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride,
                                   const VekPixBuf *pixbuf, const double matrix[6], VekFilterLevel filter_level,
                                   const VekAlphaGamma *alphagamma);

VEK_END_DECLS

#endif
