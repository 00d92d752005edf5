// Point queries: winding number and distance to the outline.
//
// Both read only what an SVP guarantees: segments in non-decreasing order of
// their first point's y, each segment's points in non-decreasing y, bbox.y0
// and bbox.y1 the y of its first and last point, bbox.x0 / bbox.x1 the
// smallest and largest x of its points.
//
// Winding number: a ray from (x, y) to the left crosses every segment that
// spans y and lies (at that y) left of the point.  Crossing a segment from
// left to right raises the winding number by 1 when dir is non-zero and
// lowers it by 1 when dir is 0, so walking the ray from far left (winding 0)
// to the point sums those steps.  Segments are sorted by top y, so the walk
// stops at the first segment whose top lies below the point.
#include "vek_svp_point.h"

#include <cmath>

namespace {

// The distance reported for an SVP without a single piece: farther than any
// coordinate a caller draws with.
constexpr double kNoPieceDistance = 1e12;

// +1 or -1: the change of winding number when crossing seg from left to
// right.
int crossing_step(const VekSvpSeg &seg) { return seg.dir ? 1 : -1; }

// Index j of the piece points[j] .. points[j + 1] of seg that spans y, for
// bbox.y0 <= y < bbox.y1: the first j whose next point lies below y.  The
// search stops at the last piece, so a segment whose bbox claims more than
// its points reach is never read past its end.
int spanning_piece(const VekSvpSeg &seg, double y) {
  int j = 0;
  while (j < seg.n_points - 2 && !(seg.points[j + 1].y > y)) j++;
  return j;
}

} // namespace

int vek_svp_point_wind(const VekSvp *svp, double x, double y) {
  int wind = 0;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &seg = svp->segs[i];
    if (seg.bbox.y0 > y) break;
    if (!(seg.bbox.y1 > y) || seg.n_points < 2) continue;
    if (seg.bbox.x1 < x) {
      wind += crossing_step(seg);
    } else if (seg.bbox.x0 <= x) {
      // The piece P -> Q lies left of (x, y) when the point is to the right
      // of the directed line P -> Q (y down, Q below P):
      //   (x - P.x) * (Q.y - P.y) > (y - P.y) * (Q.x - P.x).
      int j = spanning_piece(seg, y);
      const VekPoint &p = seg.points[j], &q = seg.points[j + 1];
      if ((x - p.x) * (q.y - p.y) > (y - p.y) * (q.x - p.x)) wind += crossing_step(seg);
    }
  }
  return wind;
}

double vek_svp_point_dist(const VekSvp *svp, double x, double y) {
  double best = -1;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &seg = svp->segs[i];
    for (int j = 0; j + 1 < seg.n_points; j++) {
      const VekPoint &p = seg.points[j], &q = seg.points[j + 1];
      double dx = q.x - p.x, dy = q.y - p.y;
      double px = x - p.x, py = y - p.y;
      // dot is the projection of (px, py) on the piece, in units of rr:
      // below 0 the start is nearest, above rr the end; between them the
      // foot of the perpendicular, at squared distance cross² / rr.  A piece
      // of length zero (rr == 0) is the point p.
      double dot = px * dx + py * dy;
      double rr = dx * dx + dy * dy;
      double dist2;
      if (dot < 0 || rr == 0) {
        dist2 = px * px + py * py;
      } else if (dot > rr) {
        double qx = x - q.x, qy = y - q.y;
        dist2 = qx * qx + qy * qy;
      } else {
        double cross = py * dx - px * dy;
        dist2 = cross * cross / rr;
      }
      if (best < 0 || dist2 < best) best = dist2;
    }
  }
  return best >= 0 ? std::sqrt(best) : kNoPieceDistance;
}
