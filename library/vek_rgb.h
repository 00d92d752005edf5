/* Runs of RGB pixels: three bytes a pixel (red, green, blue). */
#ifndef VEK_RGB_H
#define VEK_RGB_H

#include <stdint.h>

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Sets n pixels from buf on to (r, g, b); n <= 0 writes nothing. */
VEK_API void vek_rgb_fill_run(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int n);
/* Blends (r, g, b) with opacity alpha (0 .. 256, 256 opaque) over n pixels:
 * each channel v becomes v + (((c - v) * alpha + 0x80) >> 8). */
VEK_API void vek_rgb_run_alpha(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int alpha, int n);

VEK_END_DECLS

#endif
