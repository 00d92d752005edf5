// Exact-area anti-aliased coverage of an SVP, one scan line at a time.
//
// Invariants of the iterator (VekSvpRenderAAIter):
//  - segments before next_seg have been considered; those that reach into
//    the current scan line and not wholly right of x1 are in active[0 ..
//    n_active), each at most once, so n_active <= n_segs;
//  - for an active segment s, 0 <= piece_ix[s] <= n_points - 2, and
//    piece_x[s] is where the line through that piece meets y = iter->y;
//  - the steps of a finished scan line have distinct columns in [x0, x1) in
//    strictly increasing order, so there are never more than x1 - x0.
//
// Coverage of a column c of scan line y (y <= Y < y + 1) is the signed area,
// counted with the winding number, inside the unit square of pixel (c, y).
// Every segment piece adds, for each column, the area of the part of the
// column to the right of the piece within the piece's height band
// [y_top, y_bot], times s = +0xff0000 (dir 1) or -0xff0000 (dir 0):
//
//        x_min        x_max
//    y_top *                       column coverage of this piece:
//           \  ####|#####|####       left of ix_min:  0
//            \ ####|#####|####       ix_min:          triangle right of it
//     ix_min  \####|#####|####       ix_min+1 ..:     growing, then delta
//         |    \###|#####|####       right of ix_max: delta = h * s
//    y_bot      *  |
//
// Columns right of the piece get its whole delta; the steps record the
// differences between neighbouring columns, and contributions left of x0
// collapse into the start value.  Sums are carried modulo 2^32 (unsigned),
// so any winding number is representable in bits 16 to 23 and nothing
// overflows a signed int.
//
// Robustness: a piece whose x or area is not finite is skipped; columns are
// computed with saturating conversions, so a piece beyond the int range is
// clamped to it and every step lands in [x0, x1).  Segments with fewer than
// two points are never activated.
#include "vek_svp_render_aa.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_svp_render_aa_private.h"

namespace {

// One pixel fully covered once, in 16.16 (255.0).
constexpr double kFullCoverage = 16711680.0;
// Start value of every scan line: half a 16.16 unit, so that >> 16 rounds.
constexpr uint32_t kCoverageBias = 0x8000;
// Pieces flatter than this (in y) get a fixed huge slope instead of dx/dy;
// their area is at most kFlatDy * kFullCoverage, well under one 16.16 unit
// per scan line.
constexpr double kFlatDy = 1e-6;
constexpr double kFlatSlope = 1e12;
// How far below the top edge the insertion key looks, so that segments
// leaving one point are ordered by slope.
constexpr double kKeyDy = 0.001;

double piece_slope(const VekPoint *p0, const VekPoint *p1) {
  double dy = p1->y - p0->y;
  return std::fabs(dy) < kFlatDy ? kFlatSlope : (p1->x - p0->x) / dy;
}

// Inserts segment i in front of the first active entry whose piece_x is not
// smaller than i's key; the caller increases n_active afterwards.
void vek_svp_render_insert_active(int i, int *active, int n_active, const double *piece_x, const double *piece_dxdy) {
  double key = piece_x[i] + kKeyDy * piece_dxdy[i];
  int k = 0;
  while (k < n_active && piece_x[active[k]] < key) k++;
  std::memmove(active + k + 1, active + k, static_cast<size_t>(n_active - k) * sizeof(int));
  active[k] = i;
}

// Removes entry del_ix; n_active is the count after the removal.
void vek_svp_render_delete_active(int *active, int del_ix, int n_active) {
  std::memmove(active + del_ix, active + del_ix + 1, static_cast<size_t>(n_active - del_ix) * sizeof(int));
}

// The step list of the scan line being computed.
struct StepList {
  VekSvpRenderAAStep *steps;
  int n;

  // Keeps the list sorted and free of duplicate columns.  Steps mostly
  // arrive in increasing x and are appended; otherwise search backwards.
  void add(int x, uint32_t d) {
    if (n == 0 || steps[n - 1].x < x) {
      steps[n].x = x;
      steps[n].delta = static_cast<int>(d);
      n++;
    } else {
      add_out_of_order(x, d);
    }
  }

  [[gnu::noinline]] void add_out_of_order(int x, uint32_t d) {
    int j = n - 1;
    while (j >= 0 && steps[j].x > x) j--;
    if (j >= 0 && steps[j].x == x) {
      steps[j].delta = static_cast<int>(static_cast<uint32_t>(steps[j].delta) + d);
      return;
    }
    // The entries after j (those with a column > x) move up by one, nearest
    // the end first: mostly a few, where a call to memmove costs more than
    // the moves.  The same count as memmove(steps + j + 2, steps + j + 1,
    // n - j - 1 entries), written as the loop over columns so that the
    // compiler keeps it a loop.
    for (int k = n; k > 0 && steps[k - 1].x > x; k--) steps[k] = steps[k - 1];
    steps[j + 1].x = x;
    steps[j + 1].delta = static_cast<int>(d);
    n++;
  }
};

// The int range as doubles: [kIntLow, kIntHigh) holds every double whose
// truncation and floor are ints.
constexpr double kIntLow = -2147483648.0;
constexpr double kIntHigh = 2147483648.0;

// Truncation towards zero, saturating (NaN gives 0); the same values as
// vek_double_to_int with the in-range case tested first, as it is hot.  The
// test takes one comparison of |v|, which leaves out (-2^31 - 1, -2^31]
// (and NaN) to vek_double_to_int, which gives the same value there.
inline int trunc_int(double v) {
  if (std::fabs(v) < kIntHigh) return static_cast<int>(v);
  return vek_double_to_int(v);
}

// floor of a v with kIntLow <= v < kIntHigh.
inline int floor_in_range(double v) {
  int i = static_cast<int>(v);
  return i - (v < i);
}

// floor, saturating like vek_floor_to_int.
inline int floor_int(double v) {
  if (v >= kIntLow && v < kIntHigh) return floor_in_range(v);
  return vek_floor_to_int(v);
}

// Truncation as a value modulo 2^32.
inline uint32_t trunc_u32(double v) { return static_cast<uint32_t>(trunc_int(v)); }

// start + delta, summed in floating point and truncated towards zero; the
// result is taken modulo 2^32 so that a start value beyond the int range
// wraps instead of overflowing.
uint32_t add_truncated(uint32_t start, double delta) {
  double v = static_cast<double>(static_cast<int32_t>(start)) + delta;
  if (std::fabs(v) < 9.0e18) return static_cast<uint32_t>(static_cast<int64_t>(v));
  return start + trunc_u32(delta);
}

// Distributes one piece's contribution over the columns of [x0, x1).
//   delta  = (y_bot - y_top) * s: what every column right of the piece gets
//   x_min, x_max: the piece's x extent within its band
// The contributions add up to delta truncated, less what lies right of x1.
void render_crossing(StepList &list, uint32_t &start, int x0, int x1, double delta, double s, double height,
                     double x_min, double x_max, int ix_min, int ix_max, double dxdy);

// The same for a piece whose columns ix_min = floor(x_min) and ix_max =
// floor(x_max), saturated to the int range, are known.
inline void render_piece(StepList &list, uint32_t &start, int x0, int x1, double delta, double s, double height,
                         double x_min, double x_max, int ix_min, int ix_max, double dxdy) {
  if (ix_min >= x1) return; // right of the area
  if (ix_max < x0) {        // left of the area: the whole area goes to start
    start = add_truncated(start, delta);
    return;
  }
  if (ix_min == ix_max) {
    // Within one column ix: the trapezoid right of the piece in column ix.
    int ix = ix_min;
    int this_ = trunc_int(delta * ((ix + 1) - (x_min + x_max) * 0.5));
    list.add(ix, static_cast<uint32_t>(this_));
    if (ix + 1 < x1) list.add(ix + 1, trunc_u32(delta - this_));
    return;
  }
  render_crossing(list, start, x0, x1, delta, s, height, x_min, x_max, ix_min, ix_max, dxdy);
}

// A piece that crosses columns ix_min .. ix_max (ix_min < ix_max), at
// least one of them in [x0, x1).
[[gnu::noinline]] void render_crossing(StepList &list, uint32_t &start, int x0, int x1, double delta, double s,
                                       double height, double x_min, double x_max, int ix_min, int ix_max, double dxdy) {
  // Crossing columns ix_min .. ix_max.  rs is the height the piece spends
  // in a column it fully crosses.  `last` and `this_` are the cumulative
  // coverages of a column from this piece; the steps are their differences.
  //   ix_min:       the triangle w = ix_min + 1 - x_min wide, w * rs high:
  //                 s * rs * 0.5 * w^2
  //   ix (middle):  full height before the piece reaches ix, then the
  //                 triangle: s * rs * (ix + 0.5 - x_min)
  //   ix_max:       all of the band but the triangle t = x_max - ix_max
  //                 wide: s * (height - t^2 * 0.5 * rs)
  // When the piece spans the whole scan line (height 1) delta equals s and
  // these are delta * rs * 0.5 * w^2 and delta * (1 - t^2 * 0.5 * rs).
  double rs = 1.0 / std::fabs(dxdy);
  double w = (ix_min + 1) - x_min;
  uint32_t last = trunc_u32(s * rs * 0.5 * (w * w));
  int ix;
  if (ix_min < x0) {
    start += last;
    ix = x0;
  } else {
    list.add(ix_min, last);
    ix = ix_min + 1;
  }
  int end = ix_max < x1 ? ix_max : x1;
  for (; ix < end; ix++) {
    uint32_t this_ = trunc_u32((ix + 0.5 - x_min) * rs * s);
    list.add(ix, this_ - last);
    last = this_;
  }
  if (ix_max < x1) {
    double t = x_max - ix_max;
    int this_ = trunc_int(s * (height - t * t * 0.5 * rs));
    list.add(ix_max, static_cast<uint32_t>(this_) - last);
    if (ix_max + 1 < x1) list.add(ix_max + 1, trunc_u32(delta - this_));
  }
}

// The part of a piece within the band [y_top, y_bot] of scan line y
// (y_top != y_bot); x and dxdy are the piece's x at y and its slope.  The
// band comes as dy_top = y_top - y, dy_bot = y_bot - y and height = y_bot -
// y_top, so that a caller with a whole scan line passes 0, 1 and 1 (what
// the subtractions give for any int y) and the compiler sees delta = s.
[[gnu::always_inline]] inline void accumulate_band(StepList &list, uint32_t &start, int x0, int x1, double s,
                                                   double dy_top, double dy_bot, double height, double x, double dxdy) {
  double delta = height * s;
  double x_top = x + dy_top * dxdy;
  double x_bot = x + dy_bot * dxdy;
  double x_min = x_top < x_bot ? x_top : x_bot;
  double x_max = x_top < x_bot ? x_bot : x_top;
  if (!std::isfinite(delta)) return;
  // Both ends in the int range (and so finite: a NaN in x_top or x_bot
  // fails its comparison in whichever of x_min, x_max it lands), tested
  // once for the piece; otherwise the finiteness tests and saturating
  // conversions.  The same columns both ways.
  if (x_min >= kIntLow && x_max < kIntHigh) {
    render_piece(list, start, x0, x1, delta, s, height, x_min, x_max, floor_in_range(x_min), floor_in_range(x_max),
                 dxdy);
  } else if (std::isfinite(x_min) && std::isfinite(x_max)) {
    render_piece(list, start, x0, x1, delta, s, height, x_min, x_max, floor_int(x_min), floor_int(x_max), dxdy);
  }
}

} // namespace

VekSvpRenderAAIter *vek_svp_render_aa_iter(const VekSvp *svp, int x0, int y0, int x1, int /*y1*/) {
  VekSvpRenderAAIter *iter = vek_new<VekSvpRenderAAIter>(1);
  size_t n_segs = svp->n_segs > 0 ? static_cast<size_t>(svp->n_segs) : 0;
  int64_t width = static_cast<int64_t>(x1) - x0;
  size_t n_steps = width > 0 ? static_cast<size_t>(width) : 0;
  iter->svp = svp;
  iter->x0 = x0;
  iter->x1 = x1;
  iter->y = y0;
  iter->next_seg = 0;
  iter->active = vek_new<int>(n_segs);
  iter->n_active = 0;
  iter->piece_ix = vek_new<int>(n_segs);
  iter->piece_x = vek_new<double>(n_segs);
  iter->piece_dxdy = vek_new<double>(n_segs);
  iter->steps = vek_new<VekSvpRenderAAStep>(n_steps);
  return iter;
}

namespace {

// The body of vek_svp_render_aa_iter_step, inlined into vek_svp_render_aa's
// loop as well.  Without kShortcut the pieces that span the scan line take
// the general band loop, the plain path that the shortcut is tested against.
template <bool kShortcut>
[[gnu::always_inline]] inline void compute_scan_line(VekSvpRenderAAIter *iter, int *p_start,
                                                     VekSvpRenderAAStep **p_steps, int *p_n_steps) {
  const VekSvp *svp = iter->svp;
  const int x0 = iter->x0, x1 = iter->x1;
  const double y = iter->y;
  const double y_next = y + 1.0; // computed in double: y may be INT_MAX
  int *active = iter->active;
  int *piece_ix = iter->piece_ix;
  double *piece_x = iter->piece_x;
  double *piece_dxdy = iter->piece_dxdy;
  int n_active = iter->n_active;
  int next_seg = iter->next_seg;

  // Phase 1: activate the segments that start above the bottom edge.
  while (next_seg < svp->n_segs && svp->segs[next_seg].bbox.y0 < y_next) {
    const VekSvpSeg *seg = &svp->segs[next_seg];
    if (seg->bbox.y1 > y && seg->bbox.x0 < x1 && seg->n_points >= 2) {
      const VekPoint *points = seg->points;
      int last_piece = seg->n_points - 2;
      int c = 0;
      while (c < last_piece && y > points[c + 1].y) c++;
      piece_ix[next_seg] = c;
      piece_dxdy[next_seg] = piece_slope(&points[c], &points[c + 1]);
      piece_x[next_seg] = points[c].x + (y - points[c].y) * piece_dxdy[next_seg];
      vek_svp_render_insert_active(next_seg, active, n_active, piece_x, piece_dxdy);
      n_active++;
    }
    next_seg++;
  }

  // Phase 2: accumulate every active segment's pieces in this scan line.
  StepList list{iter->steps, 0};
  uint32_t start = kCoverageBias;
  for (int k = 0; k < n_active;) {
    int si = active[k];
    const VekSvpSeg *seg = &svp->segs[si];
    const VekPoint *points = seg->points;
    const int last_point = seg->n_points - 1;
    const double s = seg->dir ? kFullCoverage : -kFullCoverage;
    int c = piece_ix[si];
    // The common case: the current piece spans the whole scan line.  The
    // loop below would render it with y_top = y and y_bot = y_next, step
    // to the next point, find it at or below y_next and keep the segment
    // on the same piece; this does the same directly.
    if (kShortcut && c < last_point && points[c].y <= y && points[c + 1].y >= y_next) {
      accumulate_band(list, start, x0, x1, s, 0.0, 1.0, 1.0, piece_x[si], piece_dxdy[si]);
      piece_x[si] += piece_dxdy[si];
      k++;
      continue;
    }
    bool advanced = false;
    while (c < last_point && points[c].y < y_next) {
      advanced = true;
      double y_top = points[c].y > y ? points[c].y : y;
      double y_bot = points[c + 1].y < y_next ? points[c + 1].y : y_next;
      if (y_top != y_bot)
        accumulate_band(list, start, x0, x1, s, y_top - y, y_bot - y, y_bot - y_top, piece_x[si], piece_dxdy[si]);
      c++;
      if (c == last_point) break;
      if (points[c].y < y_next) {
        piece_dxdy[si] = piece_slope(&points[c], &points[c + 1]);
        piece_x[si] = points[c].x + (y - points[c].y) * piece_dxdy[si];
      }
    }
    // A segment that ends in this scan line leaves the list; so does one
    // whose current piece did not reach into it (possible only with
    // unordered or non-finite points), which keeps piece_ix in range.
    if (!advanced || points[c].y < y_next) {
      n_active--;
      vek_svp_render_delete_active(active, k, n_active);
      continue; // the entry that moved into place k is visited next
    }
    piece_ix[si] = c - 1;
    piece_x[si] += piece_dxdy[si];
    k++;
  }

  *p_start = static_cast<int>(start);
  *p_steps = iter->steps;
  *p_n_steps = list.n;
  iter->next_seg = next_seg;
  iter->n_active = n_active;
  if (iter->y < INT_MAX) iter->y++;
}

} // namespace

void vek_svp_render_aa_iter_step(VekSvpRenderAAIter *iter, int *p_start, VekSvpRenderAAStep **p_steps, int *p_n_steps) {
  compute_scan_line<true>(iter, p_start, p_steps, p_n_steps);
}

void vek_svp_render_aa_iter_step_plain(VekSvpRenderAAIter *iter, int *p_start, VekSvpRenderAAStep **p_steps,
                                       int *p_n_steps) {
  compute_scan_line<false>(iter, p_start, p_steps, p_n_steps);
}

void vek_svp_render_aa_iter_done(VekSvpRenderAAIter *iter) {
  if (!iter) return;
  free(iter->active);
  free(iter->piece_ix);
  free(iter->piece_x);
  free(iter->piece_dxdy);
  free(iter->steps);
  free(iter);
}

void vek_svp_render_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, VekSvpRenderAACallback callback,
                       void *callback_data) {
  VekSvpRenderAAIter *iter = vek_svp_render_aa_iter(svp, x0, y0, x1, y1);
  for (int y = y0; y < y1; y++) {
    int start, n_steps;
    VekSvpRenderAAStep *steps;
    compute_scan_line<true>(iter, &start, &steps, &n_steps);
    callback(callback_data, y, start, steps, n_steps);
  }
  vek_svp_render_aa_iter_done(iter);
}
