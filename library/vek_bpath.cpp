// Affine transform of Bezier paths.  The result keeps the element count and
// codes of its source; only VEK_CURVETO elements carry control points, so
// every other element's (x1, y1) and (x2, y2) come back as 0 whatever the
// source held.
#include "vek_bpath.h"

#include "vek_affine.h"
#include "vek_misc_private.h"

namespace {

// (x, y) mapped by matrix, written back in place.
void map_point(double *x, double *y, const double matrix[6]) {
  VekPoint p = {*x, *y};
  vek_affine_point(&p, &p, matrix);
  *x = p.x;
  *y = p.y;
}

} // namespace

VekBpath *vek_bpath_affine_transform(const VekBpath *src, const double matrix[6]) {
  int n = 0;
  while (src[n].code != VEK_END) n++; // bound: the array ends with VEK_END
  VekBpath *dst = vek_new<VekBpath>(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; i++) {
    const VekBpath &s = src[i];
    VekBpath &d = dst[i];
    d.code = s.code;
    d = {s.code, 0, 0, 0, 0, s.x3, s.y3};
    if (s.code == VEK_CURVETO) {
      d.x1 = s.x1, d.y1 = s.y1, d.x2 = s.x2, d.y2 = s.y2;
      map_point(&d.x1, &d.y1, matrix);
      map_point(&d.x2, &d.y2, matrix);
    }
    map_point(&d.x3, &d.y3, matrix);
  }
  dst[n] = {VEK_END, 0, 0, 0, 0, 0, 0};
  return dst;
}
