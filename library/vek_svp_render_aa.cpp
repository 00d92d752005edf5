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
// Cost.  A step's delta is the sum modulo 2^32 of the contributions to its
// column, and a column has a step exactly when something was added to it:
// neither depends on the order in which the pieces arrive.  While the
// contributions of a scan line come in increasing column order they are
// appended to the step list (the common case for shapes whose edges do not
// cross).  The first one out of order moves the line into cells, one per
// column with a bit marking the columns that received something; the scan
// line ends with one sweep over the marked words.  Either way a scan line
// costs its pieces plus the columns they cross.
//
// The start value is the one order-dependent sum: a piece left of x0 adds
// its area truncated after the addition, so the order of such pieces
// decides the truncations.  The active list therefore runs in one of two
// modes.  Unordered (the default): activations are appended, a short batch
// merged into place by its x so that the steps mostly stay in order, and
// nothing searches the list.  Ordered: each activation goes in front of
// the first entry whose x is not smaller than its key, the order that fixes
// the start values.  A scan line of the unordered mode that has more than
// one start contribution, one of them truncated, switches the iterator to
// the ordered mode for good: it restarts at its first scan line and
// replays the lines computed so far in order, which rebuilds the list the
// ordered mode would have, then computes the line again.  With the whole
// shape inside the window no piece lies left of x0 and the mode never
// changes.
//
// Robustness: a piece whose x or area is not finite is skipped; columns are
// computed with saturating conversions, so a piece beyond the int range is
// clamped to it and every step lands in [x0, x1).  Segments with fewer than
// two points are never activated.
#include "vek_svp_render_aa.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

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
// Activations of one scan line up to this many are sorted and merged into
// the unordered list; a longer batch is appended as it comes (its steps go
// through the cells).
constexpr int kMergeBatch = 32;
// Step capacity of a new iterator (at most the width); the array grows on
// demand, doubling.
constexpr size_t kInitialSteps = 64;
// Cells are allocated in words of 64 columns, at least this many words at
// a time (fewer when the window is narrower).
constexpr size_t kColumnsPerWord = 64;
constexpr size_t kInitialCellWords = 16;

double piece_slope(const VekPoint *p0, const VekPoint *p1) {
  double dy = p1->y - p0->y;
  return std::fabs(dy) < kFlatDy ? kFlatSlope : (p1->x - p0->x) / dy;
}

inline double insertion_key(int i, const double *piece_x, const double *piece_dxdy) {
  return piece_x[i] + kKeyDy * piece_dxdy[i];
}

// Inserts segment i in front of the first active entry whose piece_x is not
// smaller than i's key; the caller increases n_active afterwards.
void vek_svp_render_insert_active(int i, int *active, int n_active, const double *piece_x, const double *piece_dxdy) {
  double key = insertion_key(i, piece_x, piece_dxdy);
  int k = 0;
  while (k < n_active && piece_x[active[k]] < key) k++;
  std::memmove(active + k + 1, active + k, static_cast<size_t>(n_active - k) * sizeof(int));
  active[k] = i;
}

// The iterator behind the public record, which it starts with.
struct IterImpl {
  VekSvpRenderAAIter pub;
  int y0;             // the first scan line, where a replay starts
  int64_t lines_done; // scan lines computed so far
  bool ordered;       // the active list keeps its insertion order
  int *scratch;       // n_segs entries: the merge of an activation batch
  size_t steps_cap;   // entries of pub.steps
  // Cells: columns cell_x .. cell_x + 64 * cell_words - 1, cell_x at a
  // multiple of 64 from x0.  Between scan lines every value and bit is 0.
  uint32_t *cell_val;
  uint64_t *cell_bits;
  int64_t cell_x;
  size_t cell_words;
  size_t word_lo, word_hi; // the words touched in this scan line: [lo, hi)
};

IterImpl *impl_of(VekSvpRenderAAIter *iter) { return reinterpret_cast<IterImpl *>(iter); }

[[gnu::noinline]] void grow_steps(IterImpl *it, size_t need) {
  size_t cap = it->steps_cap * 2;
  if (cap < need) cap = need;
  it->pub.steps = vek_renew(it->pub.steps, cap);
  it->steps_cap = cap;
}

// Makes the cells cover column x (x0 <= x < x1), keeping their contents.
[[gnu::noinline]] void grow_cells(IterImpl *it, int x) {
  const int64_t x0 = it->pub.x0;
  const size_t total = static_cast<size_t>(((static_cast<int64_t>(it->pub.x1) - x0) + 63) / 64);
  const size_t wx = static_cast<size_t>((static_cast<int64_t>(x) - x0) / 64);
  const size_t a = it->cell_words ? static_cast<size_t>((it->cell_x - x0) / 64) : wx;
  const size_t b = it->cell_words ? a + it->cell_words : wx + 1;
  size_t new_a = wx < a ? wx : a, new_b = wx + 1 > b ? wx + 1 : b;
  size_t want = it->cell_words * 2;
  if (want < kInitialCellWords) want = kInitialCellWords;
  if (want > total) want = total;
  if (want < new_b - new_a) want = new_b - new_a;
  // Widen to `want` words: around x the first time, then towards the side
  // where x lies, and within the window.
  if (it->cell_words == 0)
    new_a = wx >= want / 2 ? wx - want / 2 : 0;
  else if (wx < a)
    new_a = new_b >= want ? new_b - want : 0;
  new_b = new_a + want <= total ? new_a + want : total;
  new_a = new_b - want;
  const size_t words = new_b - new_a;
  uint32_t *val = vek_new<uint32_t>(words * kColumnsPerWord);
  uint64_t *bits = vek_new<uint64_t>(words);
  std::memset(val, 0, words * kColumnsPerWord * sizeof *val);
  std::memset(bits, 0, words * sizeof *bits);
  if (it->cell_words) {
    const size_t shift = a - new_a;
    std::memcpy(val + shift * kColumnsPerWord, it->cell_val, it->cell_words * kColumnsPerWord * sizeof *val);
    std::memcpy(bits + shift, it->cell_bits, it->cell_words * sizeof *bits);
    if (it->word_lo < it->word_hi) {
      it->word_lo += shift;
      it->word_hi += shift;
    }
  }
  free(it->cell_val);
  free(it->cell_bits);
  it->cell_val = val;
  it->cell_bits = bits;
  it->cell_x = x0 + static_cast<int64_t>(new_a * kColumnsPerWord);
  it->cell_words = words;
}

// The scan line being computed: its steps (appended in order, or in cells
// once one came out of order) and its start value.
struct Line {
  IterImpl *it;
  VekSvpRenderAAStep *steps;
  size_t n;
  bool in_cells;
  uint32_t start;
  int n_truncated; // start contributions truncated after the addition
  int n_whole;     // start contributions added as ints

  void add(int x, uint32_t d) {
    if (!in_cells) {
      if (n == 0 || steps[n - 1].x < x) {
        if (n == it->steps_cap) {
          grow_steps(it, n + 1);
          steps = it->pub.steps;
        }
        steps[n].x = x;
        steps[n].delta = static_cast<int>(d);
        n++;
        return;
      }
      if (steps[n - 1].x == x) {
        steps[n - 1].delta = static_cast<int>(static_cast<uint32_t>(steps[n - 1].delta) + d);
        return;
      }
      to_cells();
    }
    add_cell(x, d);
  }

  void add_cell(int x, uint32_t d) {
    int64_t rel = static_cast<int64_t>(x) - it->cell_x;
    if (static_cast<uint64_t>(rel) >= it->cell_words * kColumnsPerWord) {
      grow_cells(it, x);
      rel = static_cast<int64_t>(x) - it->cell_x;
    }
    size_t c = static_cast<size_t>(rel), w = c / kColumnsPerWord;
    it->cell_val[c] += d;
    it->cell_bits[w] |= uint64_t{1} << (c % kColumnsPerWord);
    if (w < it->word_lo) it->word_lo = w;
    if (w >= it->word_hi) it->word_hi = w + 1;
  }

  // The steps so far into the cells; from here on everything goes there.
  [[gnu::noinline]] void to_cells() {
    in_cells = true;
    for (size_t k = 0; k < n; k++) add_cell(steps[k].x, static_cast<uint32_t>(steps[k].delta));
    n = 0;
  }

  // The marked cells as steps in column order; leaves the cells cleared.
  [[gnu::noinline]] void sweep() {
    uint64_t *bits = it->cell_bits;
    uint32_t *val = it->cell_val;
    size_t count = 0;
    for (size_t w = it->word_lo; w < it->word_hi; w++) count += static_cast<size_t>(std::popcount(bits[w]));
    if (count > it->steps_cap) grow_steps(it, count);
    steps = it->pub.steps;
    n = 0;
    for (size_t w = it->word_lo; w < it->word_hi; w++) {
      uint64_t b = bits[w];
      bits[w] = 0;
      while (b) {
        size_t c = w * kColumnsPerWord + static_cast<size_t>(std::countr_zero(b));
        b &= b - 1;
        steps[n].x = static_cast<int>(it->cell_x + static_cast<int64_t>(c));
        steps[n].delta = static_cast<int>(val[c]);
        val[c] = 0;
        n++;
      }
    }
    it->word_lo = SIZE_MAX;
    it->word_hi = 0;
  }

  void add_start(uint32_t d) {
    start += d;
    n_whole++;
  }
  void add_start_truncated(double delta);

  // Whether the start value would be the same in any order of the pieces:
  // true unless a truncated contribution meets another contribution.
  bool start_is_order_free() const { return n_truncated == 0 || n_truncated + n_whole == 1; }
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
void Line::add_start_truncated(double delta) {
  n_truncated++;
  double v = static_cast<double>(static_cast<int32_t>(start)) + delta;
  if (std::fabs(v) < 9.0e18)
    start = static_cast<uint32_t>(static_cast<int64_t>(v));
  else
    start += trunc_u32(delta);
}

// Distributes one piece's contribution over the columns of [x0, x1).
//   delta  = (y_bot - y_top) * s: what every column right of the piece gets
//   x_min, x_max: the piece's x extent within its band
// The contributions add up to delta truncated, less what lies right of x1.
void render_crossing(Line &line, int x0, int x1, double delta, double s, double height, double x_min, double x_max,
                     int ix_min, int ix_max, double dxdy);

// The same for a piece whose columns ix_min = floor(x_min) and ix_max =
// floor(x_max), saturated to the int range, are known.
inline void render_piece(Line &line, int x0, int x1, double delta, double s, double height, double x_min, double x_max,
                         int ix_min, int ix_max, double dxdy) {
  if (ix_min >= x1) return; // right of the area
  if (ix_max < x0) {        // left of the area: the whole area goes to start
    line.add_start_truncated(delta);
    return;
  }
  if (ix_min == ix_max) {
    // Within one column ix: the trapezoid right of the piece in column ix.
    int ix = ix_min;
    int this_ = trunc_int(delta * ((ix + 1) - (x_min + x_max) * 0.5));
    line.add(ix, static_cast<uint32_t>(this_));
    if (ix + 1 < x1) line.add(ix + 1, trunc_u32(delta - this_));
    return;
  }
  render_crossing(line, x0, x1, delta, s, height, x_min, x_max, ix_min, ix_max, dxdy);
}

// A piece that crosses columns ix_min .. ix_max (ix_min < ix_max), at
// least one of them in [x0, x1).
[[gnu::noinline]] void render_crossing(Line &line, int x0, int x1, double delta, double s, double height, double x_min,
                                       double x_max, int ix_min, int ix_max, double dxdy) {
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
    line.add_start(last);
    ix = x0;
  } else {
    line.add(ix_min, last);
    ix = ix_min + 1;
  }
  int end = ix_max < x1 ? ix_max : x1;
  for (; ix < end; ix++) {
    uint32_t this_ = trunc_u32((ix + 0.5 - x_min) * rs * s);
    line.add(ix, this_ - last);
    last = this_;
  }
  if (ix_max < x1) {
    double t = x_max - ix_max;
    int this_ = trunc_int(s * (height - t * t * 0.5 * rs));
    line.add(ix_max, static_cast<uint32_t>(this_) - last);
    if (ix_max + 1 < x1) line.add(ix_max + 1, trunc_u32(delta - this_));
  }
}

// The part of a piece within the band [y_top, y_bot] of scan line y
// (y_top != y_bot); x and dxdy are the piece's x at y and its slope.  The
// band comes as dy_top = y_top - y, dy_bot = y_bot - y and height = y_bot -
// y_top, so that a caller with a whole scan line passes 0, 1 and 1 (what
// the subtractions give for any int y) and the compiler sees delta = s.
[[gnu::always_inline]] inline void accumulate_band(Line &line, int x0, int x1, double s, double dy_top, double dy_bot,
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
    render_piece(line, x0, x1, delta, s, height, x_min, x_max, floor_in_range(x_min), floor_in_range(x_max), dxdy);
  } else if (std::isfinite(x_min) && std::isfinite(x_max)) {
    render_piece(line, x0, x1, delta, s, height, x_min, x_max, floor_int(x_min), floor_int(x_max), dxdy);
  }
}

// Sorts the batch active[from .. n) by insertion key (insertion sort: the
// batch is short and mostly in order) and merges it into active[0 .. from),
// whose order is kept.
void merge_batch(IterImpl *it, int from, int n) {
  VekSvpRenderAAIter *iter = &it->pub;
  int *active = iter->active;
  const double *piece_x = iter->piece_x, *piece_dxdy = iter->piece_dxdy;
  for (int k = from + 1; k < n; k++) {
    int seg = active[k];
    double key = insertion_key(seg, piece_x, piece_dxdy);
    int j = k;
    for (; j > from && key < insertion_key(active[j - 1], piece_x, piece_dxdy); j--) active[j] = active[j - 1];
    active[j] = seg;
  }
  if (from == 0) return;
  int *out = it->scratch;
  int i = 0, j = from, m = 0;
  while (i < from && j < n) {
    if (insertion_key(active[j], piece_x, piece_dxdy) < piece_x[active[i]])
      out[m++] = active[j++];
    else
      out[m++] = active[i++];
  }
  while (i < from) out[m++] = active[i++];
  while (j < n) out[m++] = active[j++];
  it->scratch = active;
  iter->active = out;
}

// One scan line.  Without kShortcut the pieces that span the scan line
// take the general band loop, the plain path that the shortcut is tested
// against.  kOrdered selects the active list's mode.  Returns false when
// the line's start value depends on the order of the pieces and the list
// is unordered; the caller then replays in order (the iterator has already
// advanced).
template <bool kShortcut, bool kOrdered>
[[gnu::always_inline]] inline bool compute_scan_line(IterImpl *it, int *p_start, VekSvpRenderAAStep **p_steps,
                                                     int *p_n_steps) {
  VekSvpRenderAAIter *iter = &it->pub;
  const VekSvp *svp = iter->svp;
  const int x0 = iter->x0, x1 = iter->x1;
  const double y = iter->y;
  const double y_next = y + 1.0; // computed in double: y may be INT_MAX
  int *piece_ix = iter->piece_ix;
  double *piece_x = iter->piece_x;
  double *piece_dxdy = iter->piece_dxdy;
  int n_active = iter->n_active;
  int next_seg = iter->next_seg;

  // Phase 1: activate the segments that start above the bottom edge.
  const int n_before = n_active;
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
      if (kOrdered)
        vek_svp_render_insert_active(next_seg, iter->active, n_active, piece_x, piece_dxdy);
      else
        iter->active[n_active] = next_seg;
      n_active++;
    }
    next_seg++;
  }
  if (!kOrdered && n_active > n_before && n_active - n_before <= kMergeBatch) merge_batch(it, n_before, n_active);

  // Phase 2: accumulate every active segment's pieces in this scan line;
  // segments that end here drop out of the list, the rest keep their order.
  int *active = iter->active;
  Line line{it, iter->steps, 0, false, kCoverageBias, 0, 0};
  int kept = 0;
  for (int k = 0; k < n_active; k++) {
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
      accumulate_band(line, x0, x1, s, 0.0, 1.0, 1.0, piece_x[si], piece_dxdy[si]);
      piece_x[si] += piece_dxdy[si];
      active[kept++] = si;
      continue;
    }
    bool advanced = false;
    while (c < last_point && points[c].y < y_next) {
      advanced = true;
      double y_top = points[c].y > y ? points[c].y : y;
      double y_bot = points[c + 1].y < y_next ? points[c + 1].y : y_next;
      if (y_top != y_bot)
        accumulate_band(line, x0, x1, s, y_top - y, y_bot - y, y_bot - y_top, piece_x[si], piece_dxdy[si]);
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
    if (!advanced || points[c].y < y_next) continue;
    piece_ix[si] = c - 1;
    piece_x[si] += piece_dxdy[si];
    active[kept++] = si;
  }
  if (line.in_cells) line.sweep();

  *p_start = static_cast<int>(line.start);
  *p_steps = line.steps;
  *p_n_steps = static_cast<int>(line.n);
  iter->next_seg = next_seg;
  iter->n_active = kept;
  if (iter->y < INT_MAX) iter->y++;
  it->lines_done++;
  return kOrdered || line.start_is_order_free();
}

// Resets the iterator to its first scan line in the ordered mode and
// recomputes the lines before the last one computed, which leaves the
// active list as the ordered mode has it there.
[[gnu::noinline]] void replay_ordered(IterImpl *it) {
  VekSvpRenderAAIter *iter = &it->pub;
  int64_t lines = it->lines_done - 1;
  iter->y = it->y0;
  iter->next_seg = 0;
  iter->n_active = 0;
  it->ordered = true;
  it->lines_done = 0;
  int start, n_steps;
  VekSvpRenderAAStep *steps;
  for (int64_t k = 0; k < lines; k++) compute_scan_line<true, true>(it, &start, &steps, &n_steps);
}

template <bool kShortcut>
[[gnu::always_inline]] inline void step_line(IterImpl *it, int *p_start, VekSvpRenderAAStep **p_steps, int *p_n_steps) {
  if (!it->ordered) {
    if (compute_scan_line<kShortcut, false>(it, p_start, p_steps, p_n_steps)) return;
    replay_ordered(it);
  }
  compute_scan_line<kShortcut, true>(it, p_start, p_steps, p_n_steps);
}

} // namespace

VekSvpRenderAAIter *vek_svp_render_aa_iter(const VekSvp *svp, int x0, int y0, int x1, int /*y1*/) {
  // One block: the record, then the three int arrays, then the two double
  // arrays (at a multiple of 8 bytes, as the ints come in an even count
  // when n_segs is rounded up to even).
  size_t n_segs = svp->n_segs > 0 ? static_cast<size_t>(svp->n_segs) : 0;
  size_t n_even = n_segs + (n_segs & 1);
  size_t head = (sizeof(IterImpl) + 7) / 8 * 8;
  char *block = static_cast<char *>(vek_xmalloc(head + n_even * (3 * sizeof(int) + 2 * sizeof(double)) + 8));
  IterImpl *it = new (block) IterImpl{};
  int *ints = reinterpret_cast<int *>(block + head);
  double *doubles = reinterpret_cast<double *>(block + head + 3 * n_even * sizeof(int));
  int64_t width = static_cast<int64_t>(x1) - x0;
  size_t max_steps = width > 0 ? static_cast<size_t>(width) : 0;
  it->steps_cap = max_steps < kInitialSteps ? max_steps : kInitialSteps;
  VekSvpRenderAAIter *iter = &it->pub;
  iter->svp = svp;
  iter->x0 = x0;
  iter->x1 = x1;
  iter->y = y0;
  iter->next_seg = 0;
  iter->active = ints;
  iter->n_active = 0;
  iter->piece_ix = ints + n_even;
  iter->piece_x = doubles;
  iter->piece_dxdy = doubles + n_even;
  iter->steps = vek_new<VekSvpRenderAAStep>(it->steps_cap);
  it->scratch = ints + 2 * n_even;
  it->y0 = y0;
  it->word_lo = SIZE_MAX;
  return iter;
}

void vek_svp_render_aa_iter_step(VekSvpRenderAAIter *iter, int *p_start, VekSvpRenderAAStep **p_steps, int *p_n_steps) {
  step_line<true>(impl_of(iter), p_start, p_steps, p_n_steps);
}

void vek_svp_render_aa_iter_step_plain(VekSvpRenderAAIter *iter, int *p_start, VekSvpRenderAAStep **p_steps,
                                       int *p_n_steps) {
  step_line<false>(impl_of(iter), p_start, p_steps, p_n_steps);
}

void vek_svp_render_aa_iter_done(VekSvpRenderAAIter *iter) {
  if (!iter) return;
  IterImpl *it = impl_of(iter);
  free(iter->steps);
  free(it->cell_val);
  free(it->cell_bits);
  free(it);
}

void vek_svp_render_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, VekSvpRenderAACallback callback,
                       void *callback_data) {
  VekSvpRenderAAIter *iter = vek_svp_render_aa_iter(svp, x0, y0, x1, y1);
  for (int y = y0; y < y1; y++) {
    int start, n_steps;
    VekSvpRenderAAStep *steps;
    step_line<true>(impl_of(iter), &start, &steps, &n_steps);
    callback(callback_data, y, start, steps, n_steps);
  }
  vek_svp_render_aa_iter_done(iter);
}

namespace {

struct RuleData {
  VekSvpRenderAACallback callback;
  void *callback_data;
};

// Maps the scan line through rule kRule in place (the mapped line never
// has more steps, and the iterator rebuilds its steps for every line).
template <int kRule> void rule_callback(void *callback_data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  auto *data = static_cast<RuleData *>(callback_data);
  int mapped_start;
  int n = vek_rule_line<kRule>(start, steps, n_steps, &mapped_start, steps);
  data->callback(data->callback_data, y, mapped_start, steps, n);
}

} // namespace

void vek_svp_render_aa_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1,
                            VekSvpRenderAACallback callback, void *callback_data) {
  if (!vek_wind_rule_valid(rule)) {
    vek_warn("vek_svp_render_aa_rule: rule = %d, not a winding rule\n", static_cast<int>(rule));
    return;
  }
  RuleData data = {callback, callback_data};
  VekSvpRenderAACallback mapped = nullptr;
  vek_with_rule(rule, [&](auto r) { mapped = rule_callback<decltype(r)::value>; });
  vek_svp_render_aa(svp, x0, y0, x1, y1, mapped, &data);
}
