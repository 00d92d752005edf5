// The coverage iterator as it was before scan lines were accumulated in
// cells: an active list ordered at insertion and a step list kept sorted by
// a backward search.  Kept verbatim as the oracle that the library's
// iterator must match bit for bit (start values and steps).
#ifndef VEK_TEST_RENDER_AA_LEGACY_H
#define VEK_TEST_RENDER_AA_LEGACY_H

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "libvek.h"
#include "vek_misc_private.h"

namespace vek_test::legacy_aa {

struct Iter {
  const VekSvp *svp;
  int x0, x1;
  int y;
  int next_seg;
  std::vector<int> active;
  int n_active;
  std::vector<int> piece_ix;
  std::vector<double> piece_x;
  std::vector<double> piece_dxdy;
  std::vector<VekSvpRenderAAStep> steps;

  Iter(const VekSvp *s, int x0_, int y0, int x1_)
      : svp(s), x0(x0_), x1(x1_), y(y0), next_seg(0), active(s->n_segs > 0 ? s->n_segs : 0), n_active(0),
        piece_ix(active.size()), piece_x(active.size()), piece_dxdy(active.size()),
        steps(static_cast<int64_t>(x1_) - x0_ > 0 ? static_cast<size_t>(static_cast<int64_t>(x1_) - x0_) : 0) {}
};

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

inline double piece_slope(const VekPoint *p0, const VekPoint *p1) {
  double dy = p1->y - p0->y;
  return std::fabs(dy) < kFlatDy ? kFlatSlope : (p1->x - p0->x) / dy;
}

// Inserts segment i in front of the first active entry whose piece_x is not
// smaller than i's key; the caller increases n_active afterwards.
inline void vek_svp_render_insert_active(int i, int *active, int n_active, const double *piece_x,
                                         const double *piece_dxdy) {
  double key = piece_x[i] + kKeyDy * piece_dxdy[i];
  int k = 0;
  while (k < n_active && piece_x[active[k]] < key) k++;
  std::memmove(active + k + 1, active + k, static_cast<size_t>(n_active - k) * sizeof(int));
  active[k] = i;
}

// Removes entry del_ix; n_active is the count after the removal.
inline void vek_svp_render_delete_active(int *active, int del_ix, int n_active) {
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

  void add_out_of_order(int x, uint32_t d) {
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
inline uint32_t add_truncated(uint32_t start, double delta) {
  double v = static_cast<double>(static_cast<int32_t>(start)) + delta;
  if (std::fabs(v) < 9.0e18) return static_cast<uint32_t>(static_cast<int64_t>(v));
  return start + trunc_u32(delta);
}

// Distributes one piece's contribution over the columns of [x0, x1).
//   delta  = (y_bot - y_top) * s: what every column right of the piece gets
//   x_min, x_max: the piece's x extent within its band
// The contributions add up to delta truncated, less what lies right of x1.
inline void render_crossing(StepList &list, uint32_t &start, int x0, int x1, double delta, double s, double height,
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
inline void render_crossing(StepList &list, uint32_t &start, int x0, int x1, double delta, double s, double height,
                            double x_min, double x_max, int ix_min, int ix_max, double dxdy) {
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
inline void accumulate_band(StepList &list, uint32_t &start, int x0, int x1, double s, double dy_top, double dy_bot,
                            double height, double x, double dxdy) {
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

inline void compute_scan_line(Iter *iter, int *p_start, VekSvpRenderAAStep **p_steps, int *p_n_steps) {
  constexpr bool kShortcut = true;
  const VekSvp *svp = iter->svp;
  const int x0 = iter->x0, x1 = iter->x1;
  const double y = iter->y;
  const double y_next = y + 1.0; // computed in double: y may be INT_MAX
  int *active = iter->active.data();
  int *piece_ix = iter->piece_ix.data();
  double *piece_x = iter->piece_x.data();
  double *piece_dxdy = iter->piece_dxdy.data();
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
  StepList list{iter->steps.data(), 0};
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
  *p_steps = iter->steps.data();
  *p_n_steps = list.n;
  iter->next_seg = next_seg;
  iter->n_active = n_active;
  if (iter->y < INT_MAX) iter->y++;
}

// The scan lines y0 .. y1 - 1 of the legacy iterator: start value and steps.
struct LegacyLine {
  int start;
  std::vector<VekSvpRenderAAStep> steps;
};

inline std::vector<LegacyLine> legacy_lines(const VekSvp *svp, int x0, int y0, int x1, int y1) {
  std::vector<LegacyLine> out;
  Iter iter(svp, x0, y0, x1);
  for (int64_t y = y0; y < y1; y++) {
    int start, n;
    VekSvpRenderAAStep *steps;
    compute_scan_line(&iter, &start, &steps, &n);
    out.push_back({start, std::vector<VekSvpRenderAAStep>(steps, steps + n)});
  }
  return out;
}

// A case for the comparison: an SVP and a window.
struct OracleCase {
  VekSvp *svp;
  int x0, y0, x1, y1;
  std::string what;
};

// SVPs the new iterator must render exactly as the legacy one: random
// self-intersecting polygons (vertices snapped to pixel and half-pixel
// lines, or free) in windows that hold them or cut them, many overlapping
// copies (wrapped sums), long crossing edges over a wide window,
// hand-made segments with non-finite, huge and unordered coordinates, and
// empty and reversed windows.  The caller frees the SVPs.
inline std::vector<OracleCase> oracle_cases(unsigned seed) {
  std::mt19937 rng(seed);
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300, 3e9};
  auto coord = [&](double lo, double hi) {
    double v = std::uniform_real_distribution<double>(lo, hi)(rng);
    switch (rng() % 4) {
    case 0:
      return std::floor(v);
    case 1:
      return std::floor(v * 2) / 2;
    default:
      return v;
    }
  };
  auto polygon_svp = [](const std::vector<std::vector<VekPoint>> &polys) {
    std::vector<VekVpath> vp;
    for (const auto &p : polys) {
      for (size_t i = 0; i < p.size(); i++) vp.push_back({i == 0 ? VEK_MOVETO : VEK_LINETO, p[i].x, p[i].y});
      vp.push_back({VEK_LINETO, p[0].x, p[0].y});
    }
    vp.push_back({VEK_END, 0, 0});
    return vek_svp_from_vpath(vp.data());
  };
  std::vector<OracleCase> out;
  // Self-intersecting polygons, 3 to 60 vertices, and several at once.
  for (int trial = 0; trial < 60; trial++) {
    std::vector<std::vector<VekPoint>> polys(1 + rng() % 3);
    for (auto &p : polys) {
      int n = 3 + static_cast<int>(rng() % 58);
      for (int i = 0; i < n; i++) p.push_back({coord(-5, 45), coord(-2, 42)});
    }
    VekSvp *svp = polygon_svp(polys);
    out.push_back({svp, -6, -3, 46, 43, "polygon, whole window"});
    out.push_back({svp, 7, 0, 31, 40, "polygon, window cuts it"});
    out.push_back({svp, 20, 5, 21, 30, "polygon, one column"});
  }
  // One polygon of 400 vertices over a wide window: long crossing edges,
  // activation batches beyond the merge limit, cells across many words.
  {
    std::vector<std::vector<VekPoint>> polys(1);
    for (int i = 0; i < 400; i++) polys[0].push_back({coord(0, 900), coord(0, 60)});
    VekSvp *svp = polygon_svp(polys);
    out.push_back({svp, -10, 0, 910, 60, "400-gon"});
    out.push_back({svp, 333, 0, 700, 60, "400-gon, cut"});
  }
  // Axis-aligned rectangles, overlapping, with vertical edges on and off
  // column boundaries: scan lines that repeat the one before.
  {
    std::vector<std::vector<VekPoint>> polys;
    for (int i = 0; i < 6; i++) {
      double x0 = coord(0, 30), y0 = coord(0, 30), x1 = x0 + coord(1, 20), y1 = y0 + coord(1, 20);
      polys.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    }
    VekSvp *svp = polygon_svp(polys);
    out.push_back({svp, -2, -2, 52, 52, "rectangles"});
    out.push_back({svp, 10, -2, 30, 52, "rectangles, cut"});
  }
  // Shapes at both ends of a window far wider than they are.
  {
    VekSvp *svp = polygon_svp({{{-99990, 0}, {-99980, 7.5}, {-99995, 9}},
                               {{99990.5, 1}, {99970, 3}, {99999, 8.25}},
                               {{-5, 2}, {4, 9}, {5, 0}, {-5, 6}}});
    out.push_back({svp, -100000, 0, 100000, 10, "far apart"});
  }
  // 40 copies of one random polygon: sums far beyond 255.
  {
    std::vector<std::vector<VekPoint>> polys;
    std::vector<VekPoint> p;
    for (int i = 0; i < 12; i++) p.push_back({coord(0, 20), coord(0, 20)});
    for (int i = 0; i < 40; i++) polys.push_back(p);
    VekSvp *svp = polygon_svp(polys);
    out.push_back({svp, -1, -1, 21, 21, "40 copies"});
    out.push_back({svp, 9, -1, 21, 21, "40 copies, cut"});
  }
  // Hand-made segments: unordered, repeated and non-finite coordinates.
  for (int trial = 0; trial < 60; trial++) {
    VekSvp *svp = vek_svp_new(4);
    int cap = 4;
    int n_segs = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n_segs; k++) {
      int n = 1 + static_cast<int>(rng() % 6);
      VekPoint *pts = vek_new<VekPoint>(static_cast<size_t>(n));
      double y = coord(-2, 8);
      for (int i = 0; i < n; i++) {
        if (rng() % 3 != 0) y += coord(0, 4);
        VekPoint q = {coord(-3, 12), y};
        if (rng() % 12 == 0) q.x = specials[rng() % std::size(specials)];
        if (rng() % 12 == 0) q.y = specials[rng() % std::size(specials)];
        if (rng() % 12 == 0) q.y -= 3;
        pts[i] = q;
      }
      vek_svp_add_segment(&svp, &cap, nullptr, n, static_cast<int>(rng() % 2), pts, nullptr);
    }
    out.push_back({svp, -4, -3, 14, 30, "segments"});
    out.push_back({svp, 2, -3, 9, 30, "segments, cut"});
    out.push_back({svp, INT_MIN, -1, INT_MIN + 6, 4, "segments, window at INT_MIN"});
    out.push_back({svp, INT_MAX - 6, -1, INT_MAX, 4, "segments, window at INT_MAX"});
    out.push_back({svp, 5, 0, 5, 4, "segments, empty window"});
    out.push_back({svp, 6, 0, 2, 4, "segments, reversed window"});
  }
  return out;
}

// Frees each distinct SVP of the cases once.
inline void free_cases(std::vector<OracleCase> &cases) {
  for (size_t i = 0; i < cases.size(); i++)
    if (i == 0 || cases[i].svp != cases[i - 1].svp) vek_svp_free(cases[i].svp);
  cases.clear();
}

} // namespace vek_test::legacy_aa

#endif
