/* Runs of RGBA pixels with straight alpha: four bytes per pixel (red, green,
 * blue, alpha), colour not premultiplied, alpha 0 transparent and 255 opaque.
 * A run is n consecutive pixels from a caller-owned pointer; n <= 0 changes
 * nothing. */
#ifndef VEK_RGBA_H
#define VEK_RGBA_H

#include <stdint.h>

#include "vek_misc.h"

VEK_BEGIN_DECLS

/* Every pixel becomes (r, g, b, 255). */
VEK_API void vek_rgba_fill_run(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int n);

/* Blends (r, g, b) with opacity alpha (0 to 255; other values are clamped)
 * over every pixel; a transparent pixel becomes (r, g, b, alpha). */
VEK_API void vek_rgba_run_alpha(uint8_t *buf, uint8_t r, uint8_t g, uint8_t b, int alpha, int n);

/* Composites the n pixels of src over the n pixels of dst. */
VEK_API void vek_rgba_rgba_composite(uint8_t *dst, const uint8_t *src, int n);

VEK_END_DECLS

#endif
