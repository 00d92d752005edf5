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
// the start values; a scan line's activations are placed together, each by
// a binary search and a max tree (insert_batch_ordered), so that many
// activations into a long list cost no search of it each.  A scan line of the unordered mode that has more than
// one start contribution, one of them truncated, switches the iterator to
// the ordered mode for good: it restarts at its first scan line and
// replays the lines computed so far in order, which rebuilds the list the
// ordered mode would have, then computes the line again.  With the whole
// shape inside the window no piece lies left of x0 and the mode never
// changes.
//
// Two ways to hand the lines over serve the renderers only: column mode
// (a window of at most kVekColumnsMax columns) adds every contribution
// straight into a sum per column and keeps no steps; blocks give a run of
// equal lines (every active piece vertical and spanning them, nothing
// activating) in one call, after counting it at once.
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
#include <type_traits>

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
// In the ordered mode, batches up to this many activations, or into a list
// up to this long, are inserted one at a time.
constexpr int kSequentialBatch = 4;
constexpr int kSequentialList = 64;
// Step capacity of a new iterator (at most the width); the array grows on
// demand, doubling.
constexpr size_t kInitialSteps = 64;
// Cells are allocated in words of 64 columns, at least this many words at
// a time (fewer when the window is narrower).
constexpr size_t kColumnsPerWord = 64;
constexpr size_t kInitialCellWords = 16;
// Cell words kept in the iterator's own block (128 columns).
constexpr size_t kInlineCellWords = 2;
// Column mode: the entry past the window's columns (the sentinel, see
// VekSvpRenderAAColumnsCallback).
constexpr size_t kColumnsPad = 1;

double piece_slope(const VekPoint *p0, const VekPoint *p1) {
  double dy = p1->y - p0->y;
  return std::fabs(dy) < kFlatDy ? kFlatSlope : (p1->x - p0->x) / dy;
}

inline double insertion_key(int i, const double *piece_x, const double *piece_dxdy) {
  return piece_x[i] + kKeyDy * piece_dxdy[i];
}

// Inserts segment i in front of the first active entry whose piece_x is not
// smaller than i's key; the caller increases n_active afterwards.  active_x
// holds the active entries' piece_x in list order (kept beside the list so
// that the search reads one contiguous array, four entries a turn) and
// takes i's in the same place.
void vek_svp_render_insert_active(int i, int *active, double *active_x, int n_active, const double *piece_x,
                                  const double *piece_dxdy) {
  const double key = insertion_key(i, piece_x, piece_dxdy);
  int k = 0;
  while (k + 4 <= n_active &&
         ((active_x[k] < key) & (active_x[k + 1] < key) & (active_x[k + 2] < key) & (active_x[k + 3] < key)))
    k += 4;
  while (k < n_active && active_x[k] < key) k++;
  const size_t moved = static_cast<size_t>(n_active - k);
  std::memmove(active + k + 1, active + k, moved * sizeof *active);
  std::memmove(active_x + k + 1, active_x + k, moved * sizeof *active_x);
  active[k] = i;
  active_x[k] = piece_x[i];
}

// The iterator behind the public record, which it starts with.
struct IterImpl {
  VekSvpRenderAAIter pub;
  int y0;             // the first scan line, where a replay starts
  int64_t lines_done; // scan lines computed so far
  bool ordered;       // the active list keeps its insertion order
  int *scratch;       // n_segs entries: the merge of an activation batch
  double *active_x;   // ordered mode: piece_x of active[k] at the top of scan line y
  char *order_buf;    // ordered mode: the work arrays of insert_batch_ordered
  size_t steps_cap;   // entries of pub.steps
  // Cells: columns cell_x .. cell_x + 64 * cell_words - 1, cell_x at a
  // multiple of 64 from x0.  Between scan lines every value and bit is 0.
  uint32_t *cell_val;
  uint64_t *cell_bits;
  int64_t cell_x;
  size_t cell_words;
  size_t word_lo, word_hi; // the words touched in this scan line: [lo, hi)
  // The last scan line again, when every active piece in it was vertical
  // and spanned it: the next line is the same if nothing activates and
  // every piece spans it too.  A copy, as callers may write to the steps.
  bool repeat_valid;
  int repeat_start;
  // Room in the iterator's own block for the steps and cells of a narrow
  // window, so that a small shape costs one allocation.
  VekSvpRenderAAStep *inline_steps;
  uint32_t *inline_val;
  uint64_t *inline_bits;
  size_t inline_words;
  VekSvpRenderAAStep *repeat_steps;
  size_t repeat_n, repeat_cap;
  // Column mode (vek_svp_render_aa_columns): the scan line's sum per column
  // of the window, cols[x - x0]; all 0 between scan lines, then the
  // sentinel 1.  Null otherwise.
  uint32_t *cols;
};

IterImpl *impl_of(VekSvpRenderAAIter *iter) { return reinterpret_cast<IterImpl *>(iter); }

[[gnu::noinline]] void grow_steps(IterImpl *it, size_t need) {
  size_t cap = it->steps_cap * 2;
  if (cap < need) cap = need;
  if (it->pub.steps == it->inline_steps) {
    it->pub.steps = vek_new<VekSvpRenderAAStep>(cap);
    if (it->steps_cap) std::memcpy(it->pub.steps, it->inline_steps, it->steps_cap * sizeof *it->inline_steps);
  } else {
    it->pub.steps = vek_renew(it->pub.steps, cap);
  }
  it->steps_cap = cap;
}

// Frees what the iterator allocated beside its block.
void free_outside_block(IterImpl *it) {
  if (it->pub.steps != it->inline_steps) free(it->pub.steps);
  if (it->cell_val != it->inline_val) {
    free(it->cell_val);
    free(it->cell_bits);
  }
  free(it->repeat_steps);
  free(it->order_buf);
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
  uint32_t *val;
  uint64_t *bits;
  if (it->inline_val && it->cell_words == 0 && words <= it->inline_words) {
    val = it->inline_val; // the first cells of a narrow window
    bits = it->inline_bits;
  } else {
    val = vek_new<uint32_t>(words * kColumnsPerWord);
    bits = vek_new<uint64_t>(words);
  }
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
  if (it->cell_val != it->inline_val) {
    free(it->cell_val);
    free(it->cell_bits);
  }
  it->cell_val = val;
  it->cell_bits = bits;
  it->cell_x = x0 + static_cast<int64_t>(new_a * kColumnsPerWord);
  it->cell_words = words;
}

// The start value of the scan line being computed: everything that lies
// left of x0, and how it was added.
struct StartSum {
  uint32_t start = kCoverageBias;
  int n_truncated = 0; // start contributions truncated after the addition
  int n_whole = 0;     // start contributions added as ints

  void add_start(uint32_t d) {
    start += d;
    n_whole++;
  }
  void add_start_truncated(double delta);

  // Whether the start value would be the same in any order of the pieces:
  // true unless a truncated contribution meets another contribution.
  bool start_is_order_free() const { return n_truncated == 0 || n_truncated + n_whole == 1; }
};

// The scan line being computed: its steps (appended in order, or in cells
// once one came out of order) and its start value.
struct Line : StartSum {
  IterImpl *it;
  VekSvpRenderAAStep *steps;
  size_t n = 0;
  bool in_cells = false;

  explicit Line(IterImpl *impl) : it(impl), steps(impl->pub.steps) {}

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

  // Adds value(ix) to the columns ix = from .. to - 1 (from < to, all in
  // [x0, x1)); the same as add for each of them, with the checks done once
  // for the range.
  template <typename Value> void add_columns(int from, int to, Value &&value) {
    if (!in_cells && (n == 0 || steps[n - 1].x < from)) {
      size_t count = static_cast<size_t>(to - from);
      if (n + count > it->steps_cap) {
        grow_steps(it, n + count);
        steps = it->pub.steps;
      }
      for (int ix = from; ix < to; ix++, n++) {
        steps[n].x = ix;
        steps[n].delta = static_cast<int>(value(ix));
      }
      return;
    }
    if (!in_cells) {
      add(from, value(from)); // merges with the last step or leaves the list
      if (++from == to) return;
      if (!in_cells) {
        add_columns(from, to, value);
        return;
      }
    }
    // Cover both ends (growing keeps what is covered), then add directly.
    if (static_cast<uint64_t>(static_cast<int64_t>(from) - it->cell_x) >= it->cell_words * kColumnsPerWord)
      grow_cells(it, from);
    if (static_cast<uint64_t>(static_cast<int64_t>(to - 1) - it->cell_x) >= it->cell_words * kColumnsPerWord)
      grow_cells(it, to - 1);
    const size_t c0 = static_cast<size_t>(static_cast<int64_t>(from) - it->cell_x);
    uint32_t *val = it->cell_val + c0;
    uint64_t *bits = it->cell_bits;
    for (int ix = from; ix < to; ix++, val++) {
      size_t c = c0 + static_cast<size_t>(ix - from);
      *val += value(ix);
      bits[c / kColumnsPerWord] |= uint64_t{1} << (c % kColumnsPerWord);
    }
    const size_t w0 = c0 / kColumnsPerWord, w1 = (c0 + static_cast<size_t>(to - from) - 1) / kColumnsPerWord;
    if (w0 < it->word_lo) it->word_lo = w0;
    if (w1 >= it->word_hi) it->word_hi = w1 + 1;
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
    n = 0;
    for (size_t w = it->word_lo; w < it->word_hi; w++) {
      uint64_t b = bits[w];
      if (!b) continue;
      bits[w] = 0;
      if (n + kColumnsPerWord > it->steps_cap) grow_steps(it, n + kColumnsPerWord);
      steps = it->pub.steps;
      while (b) {
        size_t c = w * kColumnsPerWord + static_cast<size_t>(std::countr_zero(b));
        b &= b - 1;
        steps[n].x = static_cast<int>(it->cell_x + static_cast<int64_t>(c));
        steps[n].delta = static_cast<int>(val[c]);
        val[c] = 0;
        n++;
      }
    }
    steps = it->pub.steps;
    it->word_lo = SIZE_MAX;
    it->word_hi = 0;
  }
};

// The scan line in column mode: every contribution goes straight to its
// column's sum, in any order (the sums commute), with no steps at all.
struct ColumnLine : StartSum {
  uint32_t *cols; // cols[x - x0]
  int x0;

  explicit ColumnLine(IterImpl *impl) : cols(impl->cols), x0(impl->pub.x0) {}

  void add(int x, uint32_t d) { cols[static_cast<int64_t>(x) - x0] += d; }
  template <typename Value> void add_columns(int from, int to, Value &&value) {
    uint32_t *col = cols + (static_cast<int64_t>(from) - x0);
    for (int ix = from; ix < to; ix++) *col++ += value(ix);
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
void StartSum::add_start_truncated(double delta) {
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
template <typename L>
void render_crossing(L &line, int x0, int x1, double delta, double s, double height, double x_min, double x_max,
                     int ix_min, int ix_max, double dxdy);

// The same for a piece whose columns ix_min = floor(x_min) and ix_max =
// floor(x_max), saturated to the int range, are known.
template <typename L>
inline void render_piece(L &line, int x0, int x1, double delta, double s, double height, double x_min, double x_max,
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
template <typename L>
[[gnu::noinline]] void render_crossing(L &line, int x0, int x1, double delta, double s, double height, double x_min,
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
  if (ix < end) {
    line.add_columns(ix, end, [&](int c) {
      uint32_t this_ = trunc_u32((c + 0.5 - x_min) * rs * s);
      uint32_t d = this_ - last;
      last = this_;
      return d;
    });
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
template <typename L>
[[gnu::always_inline]] inline void accumulate_band(L &line, int x0, int x1, double s, double dy_top, double dy_bot,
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

// Whether the search of vek_svp_render_insert_active stops at an entry of
// value v for key: v is not smaller (a NaN stops it too).
inline bool stops(double v, double key) { return !(v < key); }

// v as a value that is >= key exactly when stops(v, key), for a key that
// is not NaN: NaN becomes +inf.
inline double stop_value(double v) { return std::isnan(v) ? HUGE_VAL : v; }

// The first gap in [lo, hi] of the max tree (node covers [lo, hi]) no
// greater than p whose largest value stops at key, or -1.
int first_gap(const double *tree, size_t node, int lo, int hi, int p, double key) {
  if (lo > p || tree[node] < key) return -1;
  if (lo == hi) return lo;
  int mid = lo + (hi - lo) / 2;
  int g = first_gap(tree, 2 * node, lo, mid, p, key);
  return g >= 0 ? g : first_gap(tree, 2 * node + 1, mid + 1, hi, p, key);
}

// Ordered mode: the batch active[from .. n) of this scan line's
// activations (in activation order) goes into active[0 .. from) exactly as
// inserting them one at a time with vek_svp_render_insert_active would put
// them, without a linear search per activation.  A new entry j stops at
// the first entry, in list order, whose value is not smaller than its key:
// among the old entries that is the first p with prefix maximum >= key (a
// binary search); before old entry p lie the gaps 0 .. p of new entries
// placed earlier, and a max tree over the gaps finds the first gap holding
// one that stops it.  j goes in front of that one, or else at the end of
// gap p.  The gaps are lists, searched linearly.  Short batches and lists
// insert one at a time.
[[gnu::noinline]] void insert_batch_ordered(IterImpl *it, int from, int n) {
  VekSvpRenderAAIter *iter = &it->pub;
  int *active = iter->active;
  double *active_x = it->active_x;
  const double *piece_x = iter->piece_x, *piece_dxdy = iter->piece_dxdy;
  const int m = n - from;
  int *batch = it->scratch;
  std::memcpy(batch, active + from, static_cast<size_t>(m) * sizeof *batch);
  if (m <= kSequentialBatch || from <= kSequentialList) {
    for (int j = 0; j < m; j++) vek_svp_render_insert_active(batch[j], active, active_x, from + j, piece_x, piece_dxdy);
    return;
  }
  // Work arrays, sized once for the whole SVP: prefix maxima (n_segs), the
  // tree (2 * leaves), gap heads and tails (n_segs + 1 each), next links
  // and the new list (n_segs each).
  const size_t n_segs = static_cast<size_t>(iter->svp->n_segs);
  size_t leaves = 1;
  while (leaves < n_segs + 1) leaves *= 2;
  if (!it->order_buf)
    it->order_buf =
        static_cast<char *>(vek_xmalloc((n_segs + 2 * leaves) * sizeof(double) + (4 * n_segs + 2) * sizeof(int)));
  double *pm = reinterpret_cast<double *>(it->order_buf);
  double *tree = pm + n_segs;
  int *head = reinterpret_cast<int *>(tree + 2 * leaves);
  int *tail = head + n_segs + 1;
  int *next = tail + n_segs + 1;
  int *out = next + n_segs;
  const int gaps = from + 1; // gap g lies in front of old entry g; gap from at the end
  size_t size = 1;
  while (size < static_cast<size_t>(gaps)) size *= 2;
  for (size_t k = 1; k < 2 * size; k++) tree[k] = -HUGE_VAL;
  double run = -HUGE_VAL;
  for (int k = 0; k < from; k++) {
    double v = stop_value(active_x[k]);
    run = v > run ? v : run;
    pm[k] = run;
  }
  for (int g = 0; g < gaps; g++) head[g] = tail[g] = -1;
  for (int j = 0; j < m; j++) {
    const int seg = batch[j];
    const double key = insertion_key(seg, piece_x, piece_dxdy);
    const double w = piece_x[seg];
    int g;
    int before = -1; // the batch entry j goes in front of, or -1: the end of gap g
    if (std::isnan(key) || key == -HUGE_VAL) {
      // Every entry stops a NaN or -inf key: it goes in front of the first
      // entry of all.  (For -inf the gap search below would also find gap
      // 0, which may hold no new entry to walk.)
      g = 0;
      before = head[0];
    } else {
      int lo = 0, hi = from; // first old p with pm[p] >= key, from if none
      while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (pm[mid] >= key)
          hi = mid;
        else
          lo = mid + 1;
      }
      g = lo;
      int found = first_gap(tree, 1, 0, static_cast<int>(size) - 1, lo, key);
      if (found >= 0) {
        g = found;
        before = head[g];
        while (!stops(piece_x[batch[before]], key)) before = next[before];
      }
    }
    if (before < 0) { // append to gap g
      next[j] = -1;
      if (tail[g] < 0)
        head[g] = j;
      else
        next[tail[g]] = j;
      tail[g] = j;
    } else if (before == head[g]) {
      next[j] = before;
      head[g] = j;
    } else {
      int prev = head[g];
      while (next[prev] != before) prev = next[prev];
      next[j] = before;
      next[prev] = j;
    }
    // The gap's largest value.
    size_t node = size + static_cast<size_t>(g);
    double v = stop_value(w);
    if (v > tree[node]) {
      tree[node] = v;
      for (node /= 2; node >= 1 && tree[node] < v; node /= 2) tree[node] = v;
    }
  }
  // The list: each gap's new entries, then the old entry after it.
  int k = 0;
  for (int g = 0; g < gaps; g++) {
    for (int e = head[g]; e >= 0; e = next[e]) out[k++] = batch[e];
    if (g < from) out[k++] = active[g];
  }
  std::memcpy(active, out, static_cast<size_t>(n) * sizeof *active);
  for (int i = 0; i < n; i++) active_x[i] = piece_x[active[i]];
}

// Keeps a copy of a scan line that the next may repeat.
[[gnu::noinline]] void remember_line(IterImpl *it, const Line &line) {
  if (line.n > it->repeat_cap) {
    free(it->repeat_steps);
    it->repeat_cap = line.n;
    it->repeat_steps = vek_new<VekSvpRenderAAStep>(line.n);
  }
  if (line.n) std::memcpy(it->repeat_steps, line.steps, line.n * sizeof *line.steps);
  it->repeat_n = line.n;
  it->repeat_start = static_cast<int>(line.start);
  it->repeat_valid = true;
}

// One scan line.  Without kShortcut the pieces that span the scan line
// take the general band loop, the plain path that the shortcut is tested
// against.  kOrdered selects the active list's mode; kColumns the column
// mode, which leaves the line's sums in it->cols and no steps (and does
// not repeat lines: that copy would cost what it saves).  Returns false
// when the line's start value depends on the order of the pieces and the
// list is unordered; the caller then replays in order (the iterator has
// already advanced).
template <bool kShortcut, bool kOrdered, bool kColumns>
[[gnu::always_inline]] inline bool compute_scan_line(IterImpl *it, int *p_start, VekSvpRenderAAStep **p_steps,
                                                     int *p_n_steps) {
  constexpr bool kRepeat = kShortcut && !kColumns;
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

  // A repeat of the last scan line (see IterImpl::repeat_valid).
  if (kRepeat && it->repeat_valid) {
    bool same = !(next_seg < svp->n_segs && svp->segs[next_seg].bbox.y0 < y_next);
    const int *active = iter->active;
    for (int k = 0; same && k < n_active; k++) {
      const VekSvpSeg *seg = &svp->segs[active[k]];
      const int c = piece_ix[active[k]];
      same = seg->points[c].y <= y && seg->points[c + 1].y >= y_next;
    }
    if (same) {
      if (it->repeat_n > it->steps_cap) grow_steps(it, it->repeat_n);
      if (it->repeat_n) std::memcpy(iter->steps, it->repeat_steps, it->repeat_n * sizeof *iter->steps);
      *p_start = it->repeat_start;
      *p_steps = iter->steps;
      *p_n_steps = static_cast<int>(it->repeat_n);
      if (iter->y < INT_MAX) iter->y++;
      it->lines_done++;
      return true;
    }
    it->repeat_valid = false;
  }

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
      iter->active[n_active] = next_seg;
      n_active++;
    }
    next_seg++;
  }
  if (kOrdered && n_active > n_before) insert_batch_ordered(it, n_before, n_active);
  if (!kOrdered && n_active > n_before && n_active - n_before <= kMergeBatch) merge_batch(it, n_before, n_active);

  // Phase 2: accumulate every active segment's pieces in this scan line;
  // segments that end here drop out of the list, the rest keep their order.
  int *active = iter->active;
  std::conditional_t<kColumns, ColumnLine, Line> line(it);
  int kept = 0;
  bool repeatable = kRepeat && n_active == n_before;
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
      repeatable = repeatable && piece_dxdy[si] == 0.0;
      piece_x[si] += piece_dxdy[si];
      if (kOrdered) it->active_x[kept] = piece_x[si];
      active[kept++] = si;
      continue;
    }
    repeatable = false;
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
    if (kOrdered) it->active_x[kept] = piece_x[si];
    active[kept++] = si;
  }
  *p_start = static_cast<int>(line.start);
  if constexpr (kColumns) {
    *p_steps = nullptr;
    *p_n_steps = 0;
  } else {
    if (line.in_cells) line.sweep();
    if (repeatable && kept == n_active) remember_line(it, line);
    *p_steps = line.steps;
    *p_n_steps = static_cast<int>(line.n);
  }
  iter->next_seg = next_seg;
  iter->n_active = kept;
  if (iter->y < INT_MAX) iter->y++;
  it->lines_done++;
  return kOrdered || line.start_is_order_free();
}

// Resets the iterator to its first scan line in the ordered mode and
// recomputes the lines before the last one computed, which leaves the
// active list as the ordered mode has it there.  In column mode the sums
// of the abandoned line and of every replayed one are cleared.
template <bool kColumns> [[gnu::noinline]] void replay_ordered(IterImpl *it) {
  VekSvpRenderAAIter *iter = &it->pub;
  int64_t lines = it->lines_done - 1;
  iter->y = it->y0;
  iter->next_seg = 0;
  iter->n_active = 0;
  it->ordered = true;
  it->lines_done = 0;
  it->repeat_valid = false;
  int start, n_steps;
  VekSvpRenderAAStep *steps;
  const size_t col_bytes = static_cast<size_t>(static_cast<int64_t>(iter->x1) - iter->x0) * sizeof *it->cols;
  if (kColumns) std::memset(it->cols, 0, col_bytes);
  for (int64_t k = 0; k < lines; k++) {
    compute_scan_line<true, true, kColumns>(it, &start, &steps, &n_steps);
    if (kColumns) std::memset(it->cols, 0, col_bytes);
  }
}

template <bool kShortcut, bool kColumns = false>
[[gnu::always_inline]] inline void step_line(IterImpl *it, int *p_start, VekSvpRenderAAStep **p_steps, int *p_n_steps) {
  if (!it->ordered) {
    if (compute_scan_line<kShortcut, false, kColumns>(it, p_start, p_steps, p_n_steps)) return;
    replay_ordered<kColumns>(it);
  }
  compute_scan_line<kShortcut, true, kColumns>(it, p_start, p_steps, p_n_steps);
}

// After a scan line that was kept for repeating (repeat_valid), the number
// of the scan lines from iter->y on, below y1, that repeat it: each such
// line Y passes the repeat test of compute_scan_line, which for vertical
// pieces that spanned the line before comes down to Y + 1 <= L, L the
// lowest bottom of the active pieces and the top of the next segment to
// activate (unless that is NaN, which never activates).  Those lines are
// skipped: y and the count of lines done move past them, and nothing else
// changes (x of a vertical piece does not).
int64_t skip_repeats(IterImpl *it, int y1) {
  VekSvpRenderAAIter *iter = &it->pub;
  const VekSvp *svp = iter->svp;
  double limit = HUGE_VAL;
  if (iter->next_seg < svp->n_segs && !std::isnan(svp->segs[iter->next_seg].bbox.y0))
    limit = svp->segs[iter->next_seg].bbox.y0;
  for (int k = 0; k < iter->n_active; k++) {
    const int si = iter->active[k];
    const double bottom = svp->segs[si].points[iter->piece_ix[si] + 1].y;
    if (bottom < limit) limit = bottom;
  }
  const int y = iter->y;
  if (!(limit >= static_cast<double>(y) + 1.0) || y >= y1) return 0;
  const int64_t n = limit >= static_cast<double>(y1) ? int64_t{y1} - y : static_cast<int64_t>(std::floor(limit)) - y;
  iter->y = static_cast<int>(y + n);
  it->lines_done += n;
  return n;
}

// A new iterator.  One block: the record; the three int arrays; the three
// double arrays (at a multiple of 8 bytes: n_segs is rounded up to even);
// then either the first cells (their bits, then their values) and the
// first steps, or in column mode (0 < x1 - x0 <= kVekColumnsMax) the
// column sums.
IterImpl *new_iter(const VekSvp *svp, int x0, int y0, int x1, bool columns) {
  size_t n_segs = svp->n_segs > 0 ? static_cast<size_t>(svp->n_segs) : 0;
  size_t n_even = n_segs + (n_segs & 1);
  int64_t width = static_cast<int64_t>(x1) - x0;
  size_t max_steps = width > 0 ? static_cast<size_t>(width) : 0;
  size_t n_steps = columns ? 0 : max_steps < kInitialSteps ? max_steps : kInitialSteps;
  size_t total_words = (max_steps + kColumnsPerWord - 1) / kColumnsPerWord;
  size_t cell_words = columns ? 0 : total_words < kInlineCellWords ? total_words : kInlineCellWords;
  size_t head = (sizeof(IterImpl) + 7) / 8 * 8;
  size_t seg_bytes = n_even * (3 * sizeof(int) + 3 * sizeof(double));
  size_t cell_bytes = columns ? (max_steps + kColumnsPad) * sizeof(uint32_t)
                              : cell_words * (sizeof(uint64_t) + kColumnsPerWord * sizeof(uint32_t));
  char *block = static_cast<char *>(vek_xmalloc(head + seg_bytes + cell_bytes + n_steps * sizeof(VekSvpRenderAAStep)));
  IterImpl *it = new (block) IterImpl{};
  int *ints = reinterpret_cast<int *>(block + head);
  double *doubles = reinterpret_cast<double *>(block + head + 3 * n_even * sizeof(int));
  char *cells = block + head + seg_bytes;
  std::memset(cells, 0, cell_bytes);
  if (columns) {
    it->cols = reinterpret_cast<uint32_t *>(cells);
    it->cols[max_steps] = 1; // the sentinel
  } else {
    it->inline_bits = reinterpret_cast<uint64_t *>(cells);
    it->inline_val = reinterpret_cast<uint32_t *>(cells + cell_words * sizeof(uint64_t));
    it->inline_words = cell_words;
  }
  it->inline_steps = reinterpret_cast<VekSvpRenderAAStep *>(cells + cell_bytes);
  it->steps_cap = n_steps;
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
  it->active_x = doubles + 2 * n_even;
  iter->steps = it->inline_steps;
  it->scratch = ints + 2 * n_even;
  it->y0 = y0;
  it->word_lo = SIZE_MAX;
  return it;
}

} // namespace

VekSvpRenderAAIter *vek_svp_render_aa_iter(const VekSvp *svp, int x0, int y0, int x1, int /*y1*/) {
  return &new_iter(svp, x0, y0, x1, false)->pub;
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
  free_outside_block(it);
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

void vek_svp_render_aa_blocks(const VekSvp *svp, int x0, int y0, int x1, int y1, VekSvpRenderAABlockCallback callback,
                              void *callback_data) {
  IterImpl *it = new_iter(svp, x0, y0, x1, false);
  for (int y = y0; y < y1;) {
    int start, n_steps;
    VekSvpRenderAAStep *steps;
    step_line<true>(it, &start, &steps, &n_steps);
    const int n_lines = 1 + (it->repeat_valid ? static_cast<int>(skip_repeats(it, y1)) : 0);
    callback(callback_data, y, n_lines, start, steps, n_steps);
    y += n_lines;
  }
  vek_svp_render_aa_iter_done(&it->pub);
}

void vek_svp_render_aa_columns(const VekSvp *svp, int x0, int y0, int x1, int y1,
                               VekSvpRenderAAColumnsCallback callback, void *callback_data) {
  IterImpl *it = new_iter(svp, x0, y0, x1, true);
  for (int y = y0; y < y1; y++) {
    int start, n_steps;
    VekSvpRenderAAStep *steps;
    step_line<true, true>(it, &start, &steps, &n_steps);
    callback(callback_data, y, static_cast<uint32_t>(start), it->cols);
  }
  vek_svp_render_aa_iter_done(&it->pub);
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
