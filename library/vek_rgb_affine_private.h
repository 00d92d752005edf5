// The row loop shared by the affine image drawing functions.
//
// For each destination row the range [x0, x1) is first narrowed by
// vek_rgb_affine_run to the pixels whose centres map into the source; each
// remaining centre (x + 0.5, y + 0.5) is mapped through the inverse matrix
// to (sx, sy) exactly as vek_affine_point does, and the pixel callback runs
// with the source pixel (floor(sx), floor(sy)).  The narrowing pulls its
// ends inwards by a hair, but rounding (or a nearly constant source
// position over a very long row) can still put a centre just outside the
// source: such pixels are skipped, so no callback ever sees a source pixel
// outside 0 <= sx < src_width, 0 <= sy < src_height.
#ifndef VEK_RGB_AFFINE_PRIVATE_H
#define VEK_RGB_AFFINE_PRIVATE_H

#include <cstddef>
#include <cstdint>

#include "vek_affine.h"
#include "vek_rgb_affine.h"

// Bytes of one destination pixel (R, G, B).
constexpr int kVekRgbBytes = 3;

// Moves channel d towards c by weight a / 255 (a in 0..255), rounded:
// t + (t >> 8) approximates t * 256 / 255, so the shift by 8 divides by 255
// with rounding.  Arithmetic shifts keep negative t exact; the result stays
// in 0..255.
inline uint8_t vek_affine_blend(int d, int c, int a) {
  int t = (c - d) * a;
  return static_cast<uint8_t>(d + ((t + (t >> 8) + 128) >> 8));
}

// Narrows the destination rows [*p_y0, *p_y1) to those that the source
// rectangle, mapped by matrix, can reach (its bounding box, one row of
// margin each way for the rounding of the inverse).  Returns false when no
// row is left or the image of the source is not made of numbers; then no
// centre can map into the source and nothing is drawn.  This keeps the cost
// of a large destination rectangle with a small image to the rows the image
// covers.
bool vek_rgb_affine_rows_hit(int *p_y0, int *p_y1, int src_width, int src_height, const double matrix[6]);

// Calls pixel(dst_pixel, sx, sy) for every destination pixel of the
// rectangle whose centre maps into the source.
template <typename PixelFn>
void vek_rgb_affine_rows(unsigned char *dst, int x0, int y0, int x1, int y1, int dst_rowstride, int src_width,
                         int src_height, const double matrix[6], PixelFn pixel) {
  double inv[6];
  vek_affine_invert(inv, matrix);
  int row0 = y0, row1 = y1;
  if (!vek_rgb_affine_rows_hit(&row0, &row1, src_width, src_height, matrix)) return;
  for (int y = row0; y < row1; y++) {
    int run_x0 = x0, run_x1 = x1;
    vek_rgb_affine_run(&run_x0, &run_x1, y, src_width, src_height, inv);
    if (run_x1 <= run_x0) continue;
    // Offsets in ptrdiff_t: row and column distances may exceed int.
    unsigned char *d =
        dst + (static_cast<ptrdiff_t>(y) - y0) * dst_rowstride + (static_cast<ptrdiff_t>(run_x0) - x0) * kVekRgbBytes;
    double cy = y + 0.5;
    for (int x = run_x0; x < run_x1; x++, d += kVekRgbBytes) {
      double cx = x + 0.5;
      double sx = cx * inv[0] + cy * inv[2] + inv[4];
      double sy = cx * inv[1] + cy * inv[3] + inv[5];
      // floor(s) lies in [0, n) exactly when s does, and truncation equals
      // floor there; NaN fails the test.
      if (!(sx >= 0 && sx < src_width && sy >= 0 && sy < src_height)) continue;
      pixel(d, static_cast<int>(sx), static_cast<int>(sy));
    }
  }
}

#endif
