// Independent geometry for the tests of stroking, boolean operations and
// point queries: exact areas of SVPs and distances to segments, computed
// without the library.
#ifndef VEK_TEST_SVP_ORACLES_H
#define VEK_TEST_SVP_ORACLES_H

#include <cmath>

#include "vek_misc.h"

// The integral of the winding number over the plane: each piece of a
// segment adds the signed area between it and x = 0, negated when crossing
// it from left to right raises the winding number (dir 1).  For a shape
// covered once, its area.
inline double oracle_svp_area(const VekSvp *svp) {
  double a = 0;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    double sum = 0;
    for (int j = 0; j + 1 < s.n_points; j++)
      sum += 0.5 * (s.points[j].x + s.points[j + 1].x) * (s.points[j + 1].y - s.points[j].y);
    a += s.dir ? -sum : sum;
  }
  return a;
}

// Distance from (x, y) to the segment (ax, ay) - (bx, by) through the
// clamped parameter of the foot of the perpendicular; *interior (when not
// null) tells whether that foot lies strictly inside the segment.
inline double oracle_segment_dist(double ax, double ay, double bx, double by, double x, double y,
                                  bool *interior = nullptr) {
  double dx = bx - ax, dy = by - ay, rr = dx * dx + dy * dy;
  double t = rr > 0 ? ((x - ax) * dx + (y - ay) * dy) / rr : 0;
  if (interior) *interior = t > 0 && t < 1;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

#endif
