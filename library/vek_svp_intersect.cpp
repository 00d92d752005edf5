// Sweep-line intersector, winding rules and the rewinding writer.
//
// vek_svp_intersector takes an SVP whose segments may cross, touch and
// overlap, and reports to a VekSvpWriter a set of output segments that meet
// only at their end points, each tagged with the winding numbers on its two
// sides.  The rewinding writer turns that report into a clean SVP under a
// winding rule.
//
// The sweep.  A horizontal line moves down (y increasing) from event to
// event; events sit in a binary min-heap keyed by (y, x).  There are three
// kinds of event, told apart by user_data and the record's stack:
//
//   user_data == NULL         the first point of the next input segment
//                             (input segments enter in their stored order);
//   record with n_stack > 1   a break point that a crossing test pushed on
//                             the record's current piece;
//   record with n_stack == 1  the lower end of the record's current piece.
//
// The active list holds one VekActiveSeg per input segment that the line
// crosses or touches, ordered by x along the line; a skip list over it finds
// the place where a segment enters in O(log n) steps.  Each record keeps its
// current piece (two consecutive input points) in normal form
// a x + b y + c = 0 with a^2 + b^2 = 1, a >= 0, and the current sub-piece:
// the part of the piece from the sweep line down to the nearest pending break
// point.  Whenever a record enters or starts a new sub-piece it is tested
// against its neighbours (vek_svp_intersect_insert_cross):
//
//        L   R            L and R are in order on the line; if they swap
//     ---+---+---  sweep  order below it, both get a break point at the
//         \ /             crossing X.  The sweep stops at X, where the
//          X              sub-pieces end and the next tests swap them.
//         / \            (below X the two have changed places)
//
// Records that cross on the sweep line itself, or share their top point, are
// swapped at once.  Points closer than kEpsilonA to a record's line count as
// on it: the record is cut there, so that near-coincident geometry meets
// exactly at shared points instead of crossing by a rounding error.
//
// The commit.  Every record that changed on a line (started, ended, bent,
// was cut, or a horizontal stub) enters the horizontal commit list, ordered
// by horiz_x.  When the sweep leaves the line, vek_svp_intersect_horiz_commit
// walks that list left to right, recomputes the winding numbers of the
// changed records from their left neighbours, starts output segments where a
// winding number changed, and writes the horizontal pieces between runs.
//
// Invariants of a run:
//  - a record is in the commit list at most once per line
//    (VEK_ACTIVE_FLAGS_IN_HORIZ);
//  - every entry of a record's stack has exactly one queued event whose
//    user_data is that record; the last entry is (x[1], y1);
//  - a record with VEK_ACTIVE_FLAGS_DEL is out of the active list and is
//    freed by the next commit;
//  - VEK_ACTIVE_FLAGS_OUT means seg_id names the output segment the record
//    feeds; only commits start output segments, so add_segment is called in
//    order of (y, x) of the start point.
//
// Exact degeneracies (three or more records through one point, collinear
// overlaps, edges that double back) make crossings computed pair by pair
// disagree in the last bits, or cancel in windings.  Ten guards keep the
// sweep consistent there; all but the sixth never act on input without such
// coincidences, the sixth only where windings cancel:
//  - a crossing computed above the sweep line is taken on it
//    (vek_svp_intersect_test_cross);
//  - a break point at the y where a sub-piece already ends merges with that
//    end (vek_svp_intersect_push_pt);
//  - two records swapped when a record between them ends are both tested
//    against their new neighbours (vek_svp_intersect_advance_cursor);
//  - before a commit, tops out of order along the active list are levelled
//    and the commit list is put back in order
//    (vek_svp_intersect_horiz_level, vek_svp_intersect_horiz_sort);
//  - a record swapped on the line with a record that already fed output
//    starts a new output segment there even when its windings do not
//    change (VEK_ACTIVE_FLAGS_CROSSED), so that the edges of zero-width
//    slivers do not cross others in the output;
//  - a record passed by a horizontal piece that then swaps with a record
//    starting at the same point keeps moving, and the next record passed
//    is tested too (vek_svp_intersect_horiz);
//  - records through the end of a horizontal piece are cut there
//    (vek_svp_intersect_horiz);
//  - records at one x that are not next to each other in the active list
//    are all written out (vek_svp_intersect_commit_run);
//  - an end exactly on a record's line also cuts the records beyond it
//    through that point (vek_svp_intersect_test_cross).
//
// Time.  Each event costs O(log n) for n active records (the queue, the
// index), plus one step for each record it cuts, swaps or passes, and one
// for each record of the commit list of its line: on input whose tests
// agree with each other the run takes O((n + k) log n) for n input pieces
// and k pairs of pieces that cross or touch.  Where rounding makes the tests
// disagree, each loop has a cap of its own (named at the loop), and the
// budget of break points ends the run.
//
// Coordinates beyond the range where the tolerances mean something are
// swept at a power-of-two scale, and y values closer than the sweep can
// separate are merged (see "Working scale" at the end of the file).
//
// Segments with a non-finite coordinate, fewer than two points or points
// going up cannot be swept (their pieces have no line, no second point, or
// an end above the sweep line); they are left out of the run with one
// warning.  An input not ordered by first point y is swept in sorted order,
// with one warning.
#include "vek_svp_intersect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "vek_misc_private.h"
#include "vek_pri_private.h"
#include "vek_svp.h"

// ---- Rewinding writer --------------------------------------------------------

namespace {

// Starting capacities: segments of the result, points of a new segment.
constexpr int kRewindInitialSegs = 16;
constexpr int kRewindInitialPoints = 4;

// Whether a region of winding number w is inside under `rule`.
int vek_wind_rule_inside(int rule, int w) {
  switch (rule) {
  case VEK_WIND_RULE_NONZERO:
    return w != 0;
  case VEK_WIND_RULE_INTERSECT:
    return w > 1;
  case VEK_WIND_RULE_ODDEVEN:
    return w & 1;
  case VEK_WIND_RULE_POSITIVE:
    return w > 0;
  default:
    vek_die("Unknown wind rule %d\n", rule);
  }
}

} // namespace

static int vek_svp_writer_rewind_add_segment(VekSvpWriter *self, int wind_left, int delta_wind, double x, double y) {
  VekSvpWriterRewind *swr = reinterpret_cast<VekSvpWriterRewind *>(self);
  // Winding numbers wrap instead of overflowing (a caller may feed any int).
  int wind_right = static_cast<int>(static_cast<unsigned>(wind_left) + static_cast<unsigned>(delta_wind));
  int left_inside = vek_wind_rule_inside(swr->rule, wind_left);
  int right_inside = vek_wind_rule_inside(swr->rule, wind_right);
  if (left_inside == right_inside) return -1;

  VekSvp *svp = swr->svp;
  int seg_num = svp->n_segs++;
  if (seg_num == swr->n_segs_max) {
    swr->n_segs_max *= 2;
    svp = vek_svp_resize(svp, swr->n_segs_max);
    swr->svp = svp;
    swr->n_points_max = vek_renew(swr->n_points_max, static_cast<size_t>(swr->n_segs_max));
  }
  VekSvpSeg *seg = &svp->segs[seg_num];
  seg->n_points = 1;
  seg->dir = right_inside;
  seg->bbox.x0 = x;
  seg->bbox.y0 = y;
  seg->bbox.x1 = x;
  seg->bbox.y1 = y;
  seg->points = vek_new<VekPoint>(kRewindInitialPoints);
  seg->points[0].x = x;
  seg->points[0].y = y;
  swr->n_points_max[seg_num] = kRewindInitialPoints;
  return seg_num;
}

static void vek_svp_writer_rewind_add_point(VekSvpWriter *self, int seg_id, double x, double y) {
  VekSvpWriterRewind *swr = reinterpret_cast<VekSvpWriterRewind *>(self);
  // Negative ids name discarded segments.  Ids the writer never handed out
  // would address memory outside the segment array: ignored likewise.
  if (seg_id < 0 || seg_id >= swr->svp->n_segs) return;
  VekSvpSeg *seg = &swr->svp->segs[seg_id];
  int n_points = seg->n_points;
  if (n_points == swr->n_points_max[seg_id]) {
    int room = n_points ? 2 * n_points : 1;
    swr->n_points_max[seg_id] = room;
    seg->points = vek_renew(seg->points, static_cast<size_t>(room));
  }
  seg->points[n_points].x = x;
  seg->points[n_points].y = y;
  seg->n_points = n_points + 1;
  if (x < seg->bbox.x0) seg->bbox.x0 = x;
  if (x > seg->bbox.x1) seg->bbox.x1 = x;
  seg->bbox.y1 = y;
}

static void vek_svp_writer_rewind_close_segment(VekSvpWriter *, int) {}

VekSvpWriter *vek_svp_writer_rewind_new(VekWindRule rule) {
  VekSvpWriterRewind *swr = vek_new<VekSvpWriterRewind>(1);
  swr->super.add_segment = vek_svp_writer_rewind_add_segment;
  swr->super.add_point = vek_svp_writer_rewind_add_point;
  swr->super.close_segment = vek_svp_writer_rewind_close_segment;
  swr->rule = rule;
  swr->n_segs_max = kRewindInitialSegs;
  swr->svp = vek_svp_new(kRewindInitialSegs);
  swr->n_points_max = vek_new<int>(kRewindInitialSegs);
  return &swr->super;
}

VekSvp *vek_svp_writer_rewind_reap(VekSvpWriter *writer) {
  if (!writer) return nullptr;
  VekSvpWriterRewind *swr = reinterpret_cast<VekSvpWriterRewind *>(writer);
  VekSvp *result = swr->svp;
  std::free(swr->n_points_max);
  std::free(swr);
  return result;
}

// ---- Priority queue of sweep events -----------------------------------------
//
// vek_pri_private.h: a binary min-heap keyed by (y, x), whose order for
// equal keys is fixed by its shape.

// ---- Intersector records and active list ------------------------------------

namespace {

// Flags of VekActiveSeg.  BNEG: the current piece runs right (b < 0), so
// x[flags & 1] is the greater and x[(flags & 1) ^ 1] the smaller x of the
// sub-piece.  CROSSED: since the last commit that entered it, the record
// was swapped in a crossing test with a record that already fed an output
// segment.
enum {
  VEK_ACTIVE_FLAGS_BNEG = 1,
  VEK_ACTIVE_FLAGS_CROSSED = 2,
  VEK_ACTIVE_FLAGS_DEL = 4,
  VEK_ACTIVE_FLAGS_OUT = 8,
  VEK_ACTIVE_FLAGS_IN_HORIZ = 16
};

// One input segment on its way through the sweep, or a horizontal stub (DEL
// set, only flags, seg_id, horiz_x, horiz_delta_wind, a, b, c meaningful,
// stack null; it lives only in the commit list).
struct VekActiveSeg {
  int flags;
  int wind_left;  // winding number left of the record as last written out
  int delta_wind; // +1 (dir non-zero) or -1
  VekActiveSeg *left, *right;
  const VekSvpSeg *in_seg;
  int in_curs; // lower end of the current piece: points in_curs - 1 .. in_curs
  double x[2]; // x at the top and the bottom of the current sub-piece
  double y0, y1;
  double a, b, c; // a x + b y + c = 0, a^2 + b^2 = 1, a >= 0 (0 for no line)
  int n_stack, n_stack_max;
  VekPoint *stack; // pending lower ends: [0] the piece's end, last (x[1], y1)
  VekActiveSeg *horiz_left, *horiz_right;
  double horiz_x;
  int horiz_delta_wind;
  int seg_id;
  struct VekSkipNode *node; // the index's node at this place of the active list, or null
};

// The index over the active list: a skip list whose nodes stand at about
// one place in kSkipFanout of the list.  A node belongs to a place, not to a
// record: when two neighbours swap, they swap nodes (so that a swap, the
// commonest change, costs two stores), and a record takes its node out
// when it leaves.  Level l of the index links the nodes of height above l in
// list order; level 0 of the index sits above the active list itself, which
// links every record.  With heights drawn at random (each level kept with
// probability 1 / kSkipFanout, from a generator in the run's context), a
// search, an insertion and a removal take O(log n) expected steps for n
// records, where a scan of the list took n.
constexpr int kSkipLevels = 16; // 4^16 places: far beyond any active list
constexpr int kSkipFanout = 4;

struct VekSkipNode {
  VekActiveSeg *rec; // null for the head
  int height;        // levels 0 .. height - 1
  // link[2 l] the next node on level l, link[2 l + 1] the one before; the
  // array follows the node in its block.
  VekSkipNode **link;
};

// Events are taken from blocks of kPriBlockPoints and handed back to a free
// list (linked through user_data): a run makes about two events per
// crossing, and one allocation each cost a sixth of the sweep.
constexpr int kPriBlockPoints = 255;
struct VekPriBlock {
  VekPriBlock *next;
  VekPriPoint points[kPriBlockPoints];
};

struct VekIntersectCtx {
  const VekSvp *in;
  VekSvpWriter *out;
  VekPriQ *pq;
  VekActiveSeg *active_head;
  double y; // the current sweep line
  VekActiveSeg *horiz_first, *horiz_last;
  bool horiz_moved;         // a key of a record in the commit list changed on this line
  bool horiz_pending;       // records appended to the commit list, not yet put in order
  long long horiz_links;    // records entered in the commit list on this line
  long long horiz_steps;    // steps of vek_svp_intersect_horiz_link on this line
  int in_curs;              // next input segment to enter
  VekPriPoint *free_points; // events to reuse
  VekPriBlock *blocks;      // every block of events, freed with the run
  int n_active;             // records in the active list
  long long n_breaks;       // break points pushed so far
  long long max_breaks;     // the run's budget of break points
  VekSkipNode *skip_head;   // the index's head: height kSkipLevels, before every node
  uint64_t skip_rng;        // the generator of node heights (xorshift64)
};

// A new event (fields unset).
static VekPriPoint *vek_svp_intersect_new_point(VekIntersectCtx *ctx) {
  if (ctx->free_points == nullptr) {
    VekPriBlock *block = vek_new<VekPriBlock>(1);
    block->next = ctx->blocks;
    ctx->blocks = block;
    // Bound: the points of one block.
    for (int i = 0; i < kPriBlockPoints; i++) {
      block->points[i].user_data = ctx->free_points;
      ctx->free_points = &block->points[i];
    }
  }
  VekPriPoint *pt = ctx->free_points;
  ctx->free_points = static_cast<VekPriPoint *>(pt->user_data);
  return pt;
}

// Hands an event back for reuse.
static void vek_svp_intersect_free_point(VekIntersectCtx *ctx, VekPriPoint *pt) {
  pt->user_data = ctx->free_points;
  ctx->free_points = pt;
}

// Frees every event of the run, queued or not.
static void vek_svp_intersect_free_blocks(VekIntersectCtx *ctx) {
  // Bound: the blocks allocated in the run.
  while (ctx->blocks != nullptr) {
    VekPriBlock *next = ctx->blocks->next;
    std::free(ctx->blocks);
    ctx->blocks = next;
  }
  ctx->free_points = nullptr;
}

// The margin of the run's budget of break points over the count that exact
// arithmetic allows (see vek_svp_intersect_sweep).
constexpr long long kBreakBudgetFactor = 8;

// Tests beyond n^2 (n active records) that one record's crossing tests on
// insertion may take (see vek_svp_intersect_insert_cross).
constexpr long long kInsertTestsSlack = 8;

// Starting room of a record's break point stack.
constexpr int kStackInitialPoints = 4;

} // namespace

// A zeroed record: every field a later step may read has a defined value.
static VekActiveSeg *vek_svp_intersect_new_seg() {
  VekActiveSeg *seg = vek_new<VekActiveSeg>(1);
  *seg = VekActiveSeg{};
  return seg;
}

// Starts the next piece of seg (points in_curs to in_curs + 1) and points
// pri_pt at its lower end; the caller queues pri_pt.
static void vek_svp_intersect_setup_seg(VekActiveSeg *seg, VekPriPoint *pri_pt) {
  const VekSvpSeg *in_seg = seg->in_seg;
  int in_curs = seg->in_curs++;
  double x0 = in_seg->points[in_curs].x;
  double y0 = in_seg->points[in_curs].y;
  double x1 = in_seg->points[in_curs + 1].x;
  double y1 = in_seg->points[in_curs + 1].y;
  pri_pt->x = x1;
  pri_pt->y = y1;
  double dx = x1 - x0;
  double dy = y1 - y0;
  double r2 = dx * dx + dy * dy;
  double a, b;
  if (std::isfinite(r2)) {
    double s = r2 == 0 ? 1 : 1 / std::sqrt(r2);
    a = dy * s;
    b = -dx * s;
  } else {
    // dx^2 + dy^2 overflows (a piece longer than about 1.3e154; the sweep
    // works within kSweepRange, so only a caller of this function that
    // does not gets here): normalise by the larger difference first.
    double m = std::max(std::fabs(dx), std::fabs(dy));
    double ux = dx / m, uy = dy / m;
    double s = 1 / std::sqrt(ux * ux + uy * uy);
    a = uy * s;
    b = -ux * s;
  }
  seg->a = a;
  seg->b = b;
  seg->c = -(a * x0 + b * y0);
  seg->flags = (seg->flags & ~VEK_ACTIVE_FLAGS_BNEG) | (dx > 0 ? VEK_ACTIVE_FLAGS_BNEG : 0);
  seg->x[0] = x0;
  seg->x[1] = x1;
  seg->y0 = y0;
  seg->y1 = y1;
  seg->n_stack = 1;
  seg->stack[0].x = x1;
  seg->stack[0].y = y1;
}

// Whether P must stand right of Q in the commit list: greater horiz_x, or
// the same horiz_x and a smaller b.
static inline bool horiz_after(const VekActiveSeg *p, const VekActiveSeg *q) {
  return p->horiz_x > q->horiz_x || (p->horiz_x == q->horiz_x && p->b < q->b);
}

// Links seg into the commit list: scanning from horiz_last, it passes every
// record that must stand right of it (so equal keys keep insertion order).
static void vek_svp_intersect_horiz_link(VekIntersectCtx *ctx, VekActiveSeg *seg) {
  VekActiveSeg *place_right = nullptr;
  VekActiveSeg *place = ctx->horiz_last;
  // Bound: the entries of the commit list, which holds no record twice
  // (vek_svp_intersect_add_horiz links only records without IN_HORIZ, and
  // the flag stays set until the commit empties the list; the rebuild in
  // vek_svp_intersect_horiz_sort starts from an empty list), so the walk
  // ends whatever horiz_after answers.  After the lockstep scan it stops at
  // once.
  while (place != nullptr && horiz_after(place, seg)) {
    place_right = place;
    place = place->horiz_left;
    ctx->horiz_steps++;
  }
  seg->horiz_left = place;
  seg->horiz_right = place_right;
  if (place == nullptr)
    ctx->horiz_first = seg;
  else
    place->horiz_right = seg;
  if (place_right == nullptr)
    ctx->horiz_last = seg;
  else
    place_right->horiz_left = seg;
}

// The longest commit list sorted without allocating.
constexpr size_t kHorizShortList = 16;

// Puts the commit list in order of horiz_after by a stable sort, when it is
// not in order already.
static void vek_svp_intersect_horiz_order(VekIntersectCtx *ctx) {
  size_t n = 0;
  bool sorted = true;
  // Bound (all three loops): the entries of the commit list.
  for (VekActiveSeg *p = ctx->horiz_first; p != nullptr; p = p->horiz_right) {
    n++;
    if (p->horiz_right != nullptr && horiz_after(p, p->horiz_right)) sorted = false;
  }
  if (sorted) return;
  // Most lists out of order are short: those are sorted on the stack by
  // insertion (stable too), the rest by the shared merge sort.
  VekActiveSeg *short_recs[kHorizShortList];
  VekActiveSeg **recs = n <= kHorizShortList ? short_recs : vek_new<VekActiveSeg *>(n);
  size_t k = 0;
  for (VekActiveSeg *p = ctx->horiz_first; p != nullptr; p = p->horiz_right) recs[k++] = p;
  if (n <= kHorizShortList) {
    // Bound: n^2 / 2 moves for n <= kHorizShortList.
    for (size_t i = 1; i < n; i++) {
      VekActiveSeg *r = recs[i];
      size_t j = i;
      for (; j > 0 && horiz_after(recs[j - 1], r); j--) recs[j] = recs[j - 1];
      recs[j] = r;
    }
  } else {
    vek_merge_sort(recs, n,
                   [](VekActiveSeg *const *p, VekActiveSeg *const *q) { return horiz_after(*q, *p) ? -1 : 1; });
  }
  for (size_t i = 0; i < n; i++) {
    recs[i]->horiz_left = i > 0 ? recs[i - 1] : nullptr;
    recs[i]->horiz_right = i + 1 < n ? recs[i + 1] : nullptr;
  }
  ctx->horiz_first = recs[0];
  ctx->horiz_last = recs[n - 1];
  if (recs != short_recs) std::free(recs);
}

// Puts records appended to the commit list in order: a stable sort gives
// the list that linking each in turn would have built, as long as no key has
// moved since (the keys are what linking compared).
static void vek_svp_intersect_horiz_settle(VekIntersectCtx *ctx) {
  if (!ctx->horiz_pending) return;
  ctx->horiz_pending = false;
  vek_svp_intersect_horiz_order(ctx);
}

// Linking records in place may take kHorizLinkSteps steps for each record
// entered on a line, and kHorizLinkSlack more, before the rest of the line
// appends them instead (see vek_svp_intersect_add_horiz).
constexpr long long kHorizLinkSteps = 16;
constexpr long long kHorizLinkSlack = 4096;

// About to change a key (horiz_x, or b with a new piece) of seg: when seg is
// in the commit list, the appended records are put in order first, and the
// rest of the line links each record in place.
static inline void vek_svp_intersect_horiz_key_moves(VekIntersectCtx *ctx, VekActiveSeg *seg) {
  if (!(seg->flags & VEK_ACTIVE_FLAGS_IN_HORIZ) || ctx->horiz_moved) return;
  vek_svp_intersect_horiz_settle(ctx);
  ctx->horiz_moved = true;
}

// Sets seg's horiz_x (see vek_svp_intersect_horiz_key_moves).
static inline void vek_svp_intersect_set_horiz_x(VekIntersectCtx *ctx, VekActiveSeg *seg, double x) {
  if (seg->horiz_x != x) vek_svp_intersect_horiz_key_moves(ctx, seg);
  seg->horiz_x = x;
}

// Enters seg in the commit list, ordered by horiz_x and, for equal horiz_x,
// by b descending; equal keys go right of the records already there.
//
// Until a key in the list moves, records are appended and put in order when
// the list is next read (vek_svp_intersect_horiz_settle): a line with m
// horizontal pieces, whose stubs and ends arrive in any x order, costs
// m log m, where linking each in place cost up to m^2 / 2 (a stroke's round
// joins of a huge width, flattened onto a few lines, took minutes).  After
// a move each record is linked in place, as the order of the list then
// depends on when each key moved.  Each link can pass every record in the
// list, so once the links of a line have taken kHorizLinkSteps steps per
// record (only keys moved by coincidences make links walk far), the rest of
// the line appends and the commit sorts: records of equal keys may then
// stand in another order than linking would have given them, which the
// commit handles alike, and the line costs m log m.
static void vek_svp_intersect_add_horiz(VekIntersectCtx *ctx, VekActiveSeg *seg) {
  if (seg->flags & VEK_ACTIVE_FLAGS_IN_HORIZ) {
    vek_warn("*** attempt to put segment in horiz list twice\n");
    return;
  }
  seg->flags |= VEK_ACTIVE_FLAGS_IN_HORIZ;
  ctx->horiz_links++;
  if (ctx->horiz_moved && ctx->horiz_steps <= kHorizLinkSteps * ctx->horiz_links + kHorizLinkSlack) {
    vek_svp_intersect_horiz_link(ctx, seg);
    return;
  }
  seg->horiz_left = ctx->horiz_last;
  seg->horiz_right = nullptr;
  if (ctx->horiz_last != nullptr)
    ctx->horiz_last->horiz_right = seg;
  else
    ctx->horiz_first = seg;
  ctx->horiz_last = seg;
  ctx->horiz_pending = true;
}

// ---- The index over the active list ----

static inline VekSkipNode *&skip_next(VekSkipNode *n, int l) { return n->link[2 * l]; }
static inline VekSkipNode *&skip_prev(VekSkipNode *n, int l) { return n->link[2 * l + 1]; }

static VekSkipNode *vek_skip_node_new(VekActiveSeg *rec, int height) {
  size_t bytes = sizeof(VekSkipNode) + sizeof(VekSkipNode *) * 2 * static_cast<size_t>(height);
  VekSkipNode *n = static_cast<VekSkipNode *>(vek_xmalloc(bytes));
  n->link = reinterpret_cast<VekSkipNode **>(n + 1);
  n->rec = rec;
  n->height = height;
  for (int l = 0; l < height; l++) skip_next(n, l) = skip_prev(n, l) = nullptr;
  return n;
}

// The height of a new place's node: 0 (no node) with probability
// 1 - 1 / kSkipFanout, else one level more with probability 1 / kSkipFanout
// each, at most kSkipLevels.
static int vek_skip_height(VekIntersectCtx *ctx) {
  uint64_t x = ctx->skip_rng;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  ctx->skip_rng = x;
  int h = 0;
  // Bound: kSkipLevels.
  while (h < kSkipLevels && (x & (kSkipFanout - 1)) == 0) {
    h++;
    x >>= 2;
  }
  return h;
}

// Gives seg, just linked into the active list, its place in the index.
static void vek_skip_insert(VekIntersectCtx *ctx, VekActiveSeg *seg) {
  int h = vek_skip_height(ctx);
  seg->node = nullptr;
  if (h == 0) return;
  VekSkipNode *n = vek_skip_node_new(seg, h);
  seg->node = n;
  // The nearest node before seg: the first left of it in the active list
  // (about kSkipFanout records away), else the head.  Bound: the active list.
  VekActiveSeg *r = seg->left;
  while (r != nullptr && r->node == nullptr) r = r->left;
  VekSkipNode *p = r != nullptr ? r->node : ctx->skip_head;
  for (int l = 0; l < h; l++) {
    // Back along level l - 1 to a node tall enough for level l (the head is).
    // Bound: the nodes of level l - 1.
    while (p->height <= l) p = skip_prev(p, l - 1);
    VekSkipNode *q = skip_next(p, l);
    skip_next(n, l) = q;
    skip_prev(n, l) = p;
    if (q != nullptr) skip_prev(q, l) = n;
    skip_next(p, l) = n;
  }
}

// Takes seg's node, if any, out of the index.
static void vek_skip_remove(VekActiveSeg *seg) {
  VekSkipNode *n = seg->node;
  if (n == nullptr) return;
  for (int l = 0; l < n->height; l++) {
    VekSkipNode *p = skip_prev(n, l), *q = skip_next(n, l);
    skip_next(p, l) = q;
    if (q != nullptr) skip_prev(q, l) = p;
  }
  std::free(n);
  seg->node = nullptr;
}

// The last record of the active list before the first one for which `stop`
// holds (null when it holds for the head or the list is empty): the record
// after which a scan from the head would stop.  `near` tells the records for
// which `stop` may come out either way by rounding.
//
// Along a list in order, `stop` holds from some record onwards, and the
// index narrows the search to the stretch between two nodes of level 0,
// which the list walks.  Where records meet at the point asked about,
// rounding can make `stop` hold for one of them and not for the next:
//
//   stop:  0 0 0 1 0 0 | 1 1     the index may pass the lone 1, which a
//                      last      scan from the head stops at
//
// All such records are near, so the walk back over the near records just
// left of the answer finds the first `stop` among them: the same answer as
// the scan wherever the list is in order up to rounding.
template <typename Stop, typename Near>
static VekActiveSeg *vek_skip_search(VekIntersectCtx *ctx, Stop stop, Near near) {
  VekSkipNode *p = ctx->skip_head;
  // Bound: the nodes of each level, kSkipLevels levels.
  for (int l = kSkipLevels - 1; l >= 0; l--)
    for (VekSkipNode *q = skip_next(p, l); q != nullptr && !stop(q->rec); q = skip_next(p, l)) p = q;
  VekActiveSeg *last = p->rec;
  // Bound: the active list.
  for (VekActiveSeg *r = last != nullptr ? last->right : ctx->active_head; r != nullptr && !stop(r); r = r->right)
    last = r;
  VekActiveSeg *first_stop = nullptr;
  // Bound: the active list.
  for (VekActiveSeg *r = last; r != nullptr && (near(r) || stop(r)); r = r->left)
    if (stop(r)) first_stop = r;
  return first_stop != nullptr ? first_stop->left : last;
}

// Unlinks seg from the active list and the index; seg's own list links stay
// as they were.
static void vek_svp_intersect_active_delete(VekIntersectCtx *ctx, VekActiveSeg *seg) {
  VekActiveSeg *left = seg->left, *right = seg->right;
  ctx->n_active--;
  if (left != nullptr)
    left->right = right;
  else
    ctx->active_head = right;
  if (right != nullptr) right->left = left;
  vek_skip_remove(seg);
}

static void vek_svp_intersect_active_free(VekActiveSeg *seg) {
  std::free(seg->stack);
  std::free(seg);
}

// Exchanges left_seg and its right neighbour right_seg in the active list.
static void vek_svp_intersect_swap_active(VekIntersectCtx *ctx, VekActiveSeg *left_seg, VekActiveSeg *right_seg) {
  right_seg->left = left_seg->left;
  if (right_seg->left != nullptr)
    right_seg->left->right = right_seg;
  else
    ctx->active_head = right_seg;
  left_seg->right = right_seg->right;
  if (left_seg->right != nullptr) left_seg->right->left = left_seg;
  left_seg->left = right_seg;
  right_seg->right = left_seg;
  // The places keep their nodes.
  VekSkipNode *left_node = left_seg->node, *right_node = right_seg->node;
  left_seg->node = right_node;
  right_seg->node = left_node;
  if (left_node != nullptr) left_node->rec = right_seg;
  if (right_node != nullptr) right_node->rec = left_seg;
}

// ---- Crossing tests -----------------------------------------------------------

// Distance from a record's line within which a point counts as on it.  The
// line is normalised (a^2 + b^2 = 1), so this is a true distance: about 1e-5
// of a pixel, far above the rounding error of coordinates up to some 1e8 and
// far below anything visible.
constexpr double kEpsilonA = 1e-5;

enum { VEK_BREAK_LEFT = 1, VEK_BREAK_RIGHT = 2 };

// The greater and the smaller x of seg's sub-piece, and seg's line at (x, y)
// (positive to the right of a non-horizontal piece).
static inline double greater_x(const VekActiveSeg *seg) { return seg->x[seg->flags & VEK_ACTIVE_FLAGS_BNEG]; }
static inline double smaller_x(const VekActiveSeg *seg) { return seg->x[(seg->flags & VEK_ACTIVE_FLAGS_BNEG) ^ 1]; }
static inline double line_at(const VekActiveSeg *seg, double x, double y) { return seg->a * x + seg->b * y + seg->c; }

// Whether seg's sub-piece passes within kEpsilonA of (x, y): the sub-piece's
// x range (taken from both ends, which cuts may leave in either order for a
// steep piece), widened by kEpsilonA, holds x, and its line passes that close.
static inline bool passes_near(const VekActiveSeg *seg, double x, double y) {
  double x_lo = std::min(seg->x[0], seg->x[1]) - kEpsilonA, x_hi = std::max(seg->x[0], seg->x[1]) + kEpsilonA;
  return x >= x_lo && x <= x_hi && std::fabs(line_at(seg, x, y)) < kEpsilonA;
}

// seg's current input piece: points [0] (upper end) to [1] (lower end).
static inline const VekPoint *current_piece(const VekActiveSeg *seg) {
  return seg->in_seg->points + (seg->in_curs - 1);
}

// The x of seg's current input piece at y; the piece must not be horizontal.
static inline double piece_x_at(const VekActiveSeg *seg, double y) {
  const VekPoint *p = current_piece(seg);
  return p[0].x + (p[1].x - p[0].x) * ((y - p[0].y) / (p[1].y - p[0].y));
}

// The cross product of seg's current input piece with the vector from its
// upper end to (x, y): 0 exactly when the three points are collinear and
// the product is exact, as for small integer coordinates.
static inline double piece_cross(const VekActiveSeg *seg, double x, double y) {
  const VekPoint *p = current_piece(seg);
  return (x - p[0].x) * (p[1].y - p[0].y) - (y - p[0].y) * (p[1].x - p[0].x);
}

// Pushes a break point (x, y) on seg: the sub-piece now ends there, and an
// event makes the sweep stop there.
//
// A break point at the y where the sub-piece already ends merges with that
// end: two crossings computed from different pairs can give one record two
// break points on one line a few ulps apart in x, and the sliver between
// them would become a horizontal sub-piece that drags the record across its
// neighbours.  A pending break point takes the new x; the piece's own end
// point (n_stack 1) stays as it is, unless the break point lies farther than
// kEpsilonA from it along the line.  That happens only for a piece so flat
// that no double lies between its ends' y (a rise of one ulp, or of a
// denormal): a record crossing it crosses at one of the two y, and the
// piece must still be cut there, its rest becoming a horizontal sub-piece:
//
//   y0 = y1 - 1 ulp      ___________ x[0]   the piece falls by one ulp from
//   y1           x[1] ___X___               x[0] to x[1]; a record crossing
//                        x                  it at x on the line y1 cuts it
//                                           at (x, y1).
static void vek_svp_intersect_push_pt(VekIntersectCtx *ctx, VekActiveSeg *seg, double x, double y) {
  if (y == seg->y1) {
    if (seg->n_stack > 1) {
      seg->stack[seg->n_stack - 1].x = x;
      seg->x[1] = x;
      return;
    }
    if (!(std::fabs(x - seg->x[1]) > kEpsilonA)) return;
  }
  // The budget that bounds the run (see vek_svp_intersect_sweep): past it,
  // crossings are left uncut rather than the sweep left without end.
  if (ctx->n_breaks >= ctx->max_breaks) {
    if (ctx->n_breaks++ == ctx->max_breaks)
      vek_warn("vek_svp_intersector: more than %lld break points, further crossings left uncut\n", ctx->max_breaks);
    return;
  }
  ctx->n_breaks++;
  if (seg->n_stack == seg->n_stack_max) {
    seg->n_stack_max = seg->n_stack_max ? 2 * seg->n_stack_max : 1;
    seg->stack = vek_renew(seg->stack, static_cast<size_t>(seg->n_stack_max));
  }
  seg->stack[seg->n_stack].x = x;
  seg->stack[seg->n_stack].y = y;
  seg->n_stack++;
  seg->x[1] = x;
  seg->y1 = y;
  VekPriPoint *pri_pt = vek_svp_intersect_new_point(ctx);
  pri_pt->x = x;
  pri_pt->y = y;
  pri_pt->user_data = seg;
  vek_pri_insert(ctx->pq, pri_pt);
}

// Cuts seg's current (non-horizontal) piece at y and returns its x there,
// taken from the input piece.  Below the sweep line the cut is a break point;
// on it, seg's top moves to the cut and seg enters the commit list.
static double vek_svp_intersect_break(VekIntersectCtx *ctx, VekActiveSeg *seg, double y) {
  double x = piece_x_at(seg, y);
  if (y > ctx->y) {
    vek_svp_intersect_push_pt(ctx, seg, x, y);
  } else {
    seg->x[0] = x;
    seg->y0 = y;
    vek_svp_intersect_set_horiz_x(ctx, seg, x);
    vek_svp_intersect_add_horiz(ctx, seg);
  }
  return x;
}

// Cuts the records next to seg that pass within kEpsilonA of (x, y) and
// returns the record after which a segment starting at (x, y) goes (null for
// the head of the active list).
//
// The examined stretch grows outwards from seg (left) and seg's right
// neighbour (right).  Each cut may widen [x_min, x_max], the band in which
// the next record on either side is measured:
//
//      left           right
//   ... \    |  (x, y)  |    / ...     a record is cut when the band's near
//        \   | x_min .. x_max /        edge lies within kEpsilonA of it
//
static VekActiveSeg *vek_svp_intersect_add_point(VekIntersectCtx *ctx, double x, double y, VekActiveSeg *seg,
                                                 int break_flags) {
  VekActiveSeg *left = seg;
  VekActiveSeg *right = left == nullptr ? ctx->active_head : left->right;
  double x_min = x, x_max = x;
  bool left_live = (break_flags & VEK_BREAK_LEFT) && left != nullptr;
  bool right_live = (break_flags & VEK_BREAK_RIGHT) && right != nullptr;
  // Bound: 2n + 2 passes for n active records, whatever the comparisons
  // say.  Each pass cuts a record and moves that side's cursor one place
  // outwards (never back), or stops that side; a stopped side restarts only
  // after a cut on the other, so stops exceed moves by two at most.
  while (left_live || right_live) {
    if (left_live) {
      if (x <= greater_x(left) && y != left->y0 && y < left->y1 && line_at(left, x_min, y) < kEpsilonA) {
        double new_x = vek_svp_intersect_break(ctx, left, y);
        if (new_x > x_max) {
          x_max = new_x;
          right_live = right != nullptr;
        } else if (new_x < x_min) {
          x_min = new_x;
        }
        left = left->left;
        left_live = left != nullptr;
      } else {
        left_live = false;
      }
    } else {
      if (x >= smaller_x(right) && y != right->y0 && y < right->y1 && line_at(right, x_max, y) > -kEpsilonA) {
        double new_x = vek_svp_intersect_break(ctx, right, y);
        if (new_x < x_min) {
          x_min = new_x;
          left_live = left != nullptr;
        } else if (new_x >= x_max) {
          x_max = new_x;
        }
        right = right->right;
        right_live = right != nullptr;
      } else {
        right_live = false;
      }
    }
  }

  // The last cut record that does not lie right of the point, else left.
  VekActiveSeg *result = left;
  // Bound: the records cut above.
  for (VekActiveSeg *test = left == nullptr ? ctx->active_head : left->right; test != right; test = test->right) {
    double test_x = y == test->y0 ? test->x[0] : test->x[1];
    if (test_x <= x) result = test;
  }
  return result;
}

// Swaps two neighbours in a crossing test and marks each as CROSSED when the
// other already fed an output segment: the commit then ends the output
// segment of each at the crossing even where its winding numbers do not
// change there.  They do not change where a record crosses a group whose
// windings cancel, such as a zero-width sliver between coincident edges of
// opposite direction:
//
//       B C                B and C coincide (delta +1 and -1); A crosses
//       | |   A            both at X.  The winding left of A is the same
//       | | /              above and below X, so without the mark A's
//       | X                output would run straight through X and cross
//     /  | |               the output of B and C.
//   A    | |
//
// Records that start at the crossing point (no output yet) do not mark the
// one they pass, so an output segment still runs straight through a vertex
// where two edges start.
static void vek_svp_intersect_swap_crossing(VekIntersectCtx *ctx, VekActiveSeg *left_seg, VekActiveSeg *right_seg) {
  int left_out = left_seg->flags & VEK_ACTIVE_FLAGS_OUT;
  int right_out = right_seg->flags & VEK_ACTIVE_FLAGS_OUT;
  if (right_out) left_seg->flags |= VEK_ACTIVE_FLAGS_CROSSED;
  if (left_out) right_seg->flags |= VEK_ACTIVE_FLAGS_CROSSED;
  vek_svp_intersect_swap_active(ctx, left_seg, right_seg);
}

// Tests the neighbours left_seg and right_seg (its right neighbour) for a
// change of order below the sweep line.  Returns 1 when it swapped them.
//
// Coinciding tops: the pair is put in the order of its bottoms at once.
// Otherwise a crossing below the line gives both records a break point at
// the crossing (nothing is swapped until the sweep reaches it); a crossing
// on the sweep line itself is resolved at once.
//
// A bottom exactly on the other record's line cuts that record there, and
// with it the records beyond it that pass through the point as well:
//
//     L   R, R', R''     L ends at X on the line that R, R' and R'' run
//      \  |              along.  Below X, L no longer lies left of any of
//       \ |              them, so all three must be cut at X to be written
//        \|              out with their new windings.  Only R was cut; the
//         X              others kept the winding from above.
//         |
//
// Only an end exactly on the record (at distance 0, or on its input piece by
// piece_cross) does this: ends merely near it cut that record alone, as
// they always did.
static int vek_svp_intersect_test_cross_full(VekIntersectCtx *ctx, VekActiveSeg *left_seg, VekActiveSeg *right_seg,
                                             int break_flags) {
  // The three tests on the bottoms, shared by both cases.  0: in order.
  auto bottoms_cross = [&]() -> bool {
    if (left_seg->y1 < right_seg->y1) {
      // L ends first: is its end right of R?
      double left_x1 = left_seg->x[1];
      if (left_x1 < smaller_x(right_seg) || left_seg->y1 == right_seg->y0) return false;
      double d = line_at(right_seg, left_x1, left_seg->y1);
      if (d < -kEpsilonA) return false;
      if (d < kEpsilonA) {
        double right_x1 = vek_svp_intersect_break(ctx, right_seg, left_seg->y1);
        if (d == 0 || piece_cross(right_seg, left_x1, left_seg->y1) == 0)
          vek_svp_intersect_add_point(ctx, left_x1, left_seg->y1, right_seg, VEK_BREAK_RIGHT);
        if (left_x1 <= right_x1) return false;
      }
    } else if (left_seg->y1 > right_seg->y1) {
      // R ends first: is its end left of L?
      double right_x1 = right_seg->x[1];
      if (right_x1 > greater_x(left_seg) || right_seg->y1 == left_seg->y0) return false;
      double d = line_at(left_seg, right_x1, right_seg->y1);
      if (d > kEpsilonA) return false;
      if (d > -kEpsilonA) {
        double left_x1 = vek_svp_intersect_break(ctx, left_seg, right_seg->y1);
        if (left_seg->left != nullptr && (d == 0 || piece_cross(left_seg, right_x1, right_seg->y1) == 0))
          vek_svp_intersect_add_point(ctx, right_x1, right_seg->y1, left_seg->left, VEK_BREAK_LEFT);
        if (left_x1 <= right_x1) return false;
      }
    } else if (left_seg->x[1] <= right_seg->x[1]) {
      return false;
    }
    return true;
  };

  if (left_seg->y0 == right_seg->y0 && left_seg->x[0] == right_seg->x[0]) {
    if (!bottoms_cross()) return 0;
    vek_svp_intersect_swap_crossing(ctx, left_seg, right_seg);
    return 1;
  }
  if (!bottoms_cross()) return 0;

  // The crossing of L's input piece P-Q with R's line: d0 and d1 are the
  // signed distances of P and Q from it, t = d0 / (d0 - d1) where d is 0.
  const VekPoint *piece = current_piece(left_seg);
  double px = piece[0].x, py = piece[0].y;
  double qx = piece[1].x, qy = piece[1].y;
  double d0 = line_at(right_seg, px, py);
  double d1 = line_at(right_seg, qx, qy);
  double x, y;
  if (d0 == d1) {
    x = px;
    y = py;
  } else {
    double t = d0 / (d0 - d1);
    if (t <= 0) {
      x = px;
      y = py;
    } else if (t >= 1) {
      x = qx;
      y = qy;
    } else {
      x = px + t * (qx - px);
      y = py + t * (qy - py);
    }
  }

  // Clamp into R's sub-piece, first match only.
  if (y < right_seg->y0) {
    x = right_seg->x[0];
    y = right_seg->y0;
  } else if (y > right_seg->y1) {
    x = right_seg->x[1];
    y = right_seg->y1;
  } else if (x < smaller_x(right_seg)) {
    x = smaller_x(right_seg);
  } else if (x > greater_x(right_seg)) {
    x = greater_x(right_seg);
  }
  // The crossing can come out above the sweep line: by rounding, for two
  // records that meet close to it, and at L's input start P for collinear
  // records (d0 == d1), since R's top may lie above the line too.  A break
  // point there would send the sweep back up and give output segments points
  // that go up.  The two cross on the line instead, at R's x there.
  if (y < ctx->y) {
    y = ctx->y;
    x = right_seg->y0 == y ? right_seg->x[0] : piece_x_at(right_seg, y);
  }
  // Nor may it lie below L's sub-piece: with a break point pending on L, the
  // crossing of the whole input piece with R's line can come out below it
  // (the two are nearly parallel, or far from each other's lines), and a
  // break point below the nearest one would put L's stack out of order and
  // make its next sub-piece run upwards.  The pair then crosses at L's end,
  // moved into R's sub-piece.
  if (y > left_seg->y1) {
    y = left_seg->y1;
    x = std::clamp(left_seg->x[1], smaller_x(right_seg), greater_x(right_seg));
  }

  if (y == left_seg->y0) {
    if (y != right_seg->y0) {
      vek_svp_intersect_push_pt(ctx, right_seg, x, y);
      if ((break_flags & VEK_BREAK_RIGHT) && right_seg->right != nullptr)
        vek_svp_intersect_add_point(ctx, x, y, right_seg->right, break_flags);
    } else {
      // Both start on the sweep line and cross right there: the less steep
      // record (the loser) moves its top to the steeper one's, and the
      // horizontal winding between the two tops moves with it.
      VekActiveSeg *winner, *loser;
      if (left_seg->a > right_seg->a) {
        winner = left_seg;
        loser = right_seg;
      } else {
        winner = right_seg;
        loser = left_seg;
      }
      loser->x[0] = winner->x[0];
      vek_svp_intersect_set_horiz_x(ctx, loser, loser->x[0]);
      loser->horiz_delta_wind += loser->delta_wind;
      winner->horiz_delta_wind -= loser->delta_wind;
      vek_svp_intersect_swap_crossing(ctx, left_seg, right_seg);
      return 1;
    }
  } else if (y == right_seg->y0) {
    vek_svp_intersect_push_pt(ctx, left_seg, x, y);
    if ((break_flags & VEK_BREAK_LEFT) && left_seg->left != nullptr)
      vek_svp_intersect_add_point(ctx, x, y, left_seg->left, break_flags);
  } else {
    vek_svp_intersect_push_pt(ctx, left_seg, x, y);
    vek_svp_intersect_push_pt(ctx, right_seg, x, y);
    if ((break_flags & VEK_BREAK_LEFT) && left_seg->left != nullptr)
      vek_svp_intersect_add_point(ctx, x, y, left_seg->left, break_flags);
    if ((break_flags & VEK_BREAK_RIGHT) && right_seg->right != nullptr)
      vek_svp_intersect_add_point(ctx, x, y, right_seg->right, break_flags);
  }
  return 0;
}

// The test above, with its commonest outcome taken first: bottoms in order
// by a margin, which calls for no cut and no swap (about four tests in five
// on generic input).  The same comparisons as in bottoms_cross, so that the
// outcome is the same; the rest goes to the full test.
static inline int vek_svp_intersect_test_cross(VekIntersectCtx *ctx, VekActiveSeg *left_seg, VekActiveSeg *right_seg,
                                               int break_flags) {
  if (left_seg->y1 < right_seg->y1) {
    double left_x1 = left_seg->x[1];
    if (left_x1 < smaller_x(right_seg) || left_seg->y1 == right_seg->y0) return 0;
    if (line_at(right_seg, left_x1, left_seg->y1) < -kEpsilonA) return 0;
  } else if (left_seg->y1 > right_seg->y1) {
    double right_x1 = right_seg->x[1];
    if (right_x1 > greater_x(left_seg) || right_seg->y1 == left_seg->y0) return 0;
    if (line_at(left_seg, right_x1, right_seg->y1) > kEpsilonA) return 0;
  } else if (left_seg->x[1] <= right_seg->x[1]) {
    return 0;
  }
  return vek_svp_intersect_test_cross_full(ctx, left_seg, right_seg, break_flags);
}

// Tests seg, which has just entered or changed, against its neighbours until
// no neighbour on either side calls for a swap.  left and right are the two
// cursors; a swap moves seg one place, and the cursor follows it.
static void vek_svp_intersect_insert_cross(VekIntersectCtx *ctx, VekActiveSeg *seg) {
  VekActiveSeg *left = seg, *right = seg;
  // Bound: each test swaps or stops a side, and a stopped side restarts only
  // after a swap (a swap on the right restarts the left side from the record
  // just passed, which may then move left in turn).  With consistent tests
  // every swap removes one pair out of order, so for n active records there
  // are at most n (n - 1) / 2 swaps and n (n - 1) + 2 tests.  Records that
  // coincide (duplicated contours) take that many: a cap linear in n left
  // such records out of order, and output pieces crossed.  Tests that
  // rounding makes disagree could swap a pair back and forth, so the count
  // of tests is capped at kInsertTestsSlack more than n^2.
  long long n_tests = static_cast<long long>(ctx->n_active) * ctx->n_active + kInsertTestsSlack;
  for (; n_tests > 0; n_tests--) {
    if (left != nullptr) {
      VekActiveSeg *leftc = left->left;
      // Bound: the active list (ended records are out of it; none here in
      // practice).
      while (leftc != nullptr && (leftc->flags & VEK_ACTIVE_FLAGS_DEL)) leftc = leftc->left;
      if (leftc != nullptr && vek_svp_intersect_test_cross(ctx, leftc, left, VEK_BREAK_LEFT)) {
        if (left == right || right == nullptr) right = left->right;
      } else {
        left = nullptr;
      }
    } else if (right != nullptr && right->right != nullptr) {
      VekActiveSeg *rightc = right->right;
      while (rightc != nullptr && (rightc->flags & VEK_ACTIVE_FLAGS_DEL)) rightc = rightc->right;
      if (rightc != nullptr && vek_svp_intersect_test_cross(ctx, right, rightc, VEK_BREAK_RIGHT)) {
        if (left == right || left == nullptr) left = right->left;
      } else {
        right = nullptr;
      }
    } else {
      break;
    }
  }
}

// ---- The sweep ------------------------------------------------------------------

static void vek_svp_intersect_horiz(VekIntersectCtx *ctx, VekActiveSeg *seg, double x0, double x1);

// Places seg's new sub-piece among its neighbours.
static void vek_svp_intersect_insert_line(VekIntersectCtx *ctx, VekActiveSeg *seg) {
  if (seg->y1 == seg->y0) {
    vek_svp_intersect_horiz(ctx, seg, seg->x[0], seg->x[1]);
  } else {
    vek_svp_intersect_insert_cross(ctx, seg);
    vek_svp_intersect_add_horiz(ctx, seg);
  }
}

// A horizontal sub-piece of seg runs along the sweep line from x0 to x1.  A
// stub H carries its start (and seg's output segment so far) into the
// commit; seg moves past the records the piece runs over, cutting them on
// the line, and ends up at x1:
//
//     x1 <-------------- x0           running left: seg leaves its place
//       |   L2   L1    seg            and passes L1, then L2; each is cut
//       |   /    /      |             at the sweep line unless it starts
//                                     or ends there.
//
// In the commit H contributes +delta_wind at x0 and seg -delta_wind at x1, so
// the horizontal winding is non-zero exactly between the two.
//
// The first record passed now faces seg's old left (right) neighbour and is
// tested against it.  Where records start at one point, that test can swap
// them, and then both have a new neighbour:
//
//     P ---------> x1     the piece passes D, which starts at P; D faces C
//     |\ \                and swaps with it, and must then swap with B as
//     | \  \              well, or it stays right of B with B's winding.
//     D  B  C             Had D swapped with an E going right instead, E
//                         would face the next record passed: tested too.
//
// So the passed record keeps moving while its neighbour swaps with it, and
// after a swap the next record passed is tested as well.  On input without
// such coincidences the first test swaps nothing and nothing else changes.
static void vek_svp_intersect_horiz(VekIntersectCtx *ctx, VekActiveSeg *seg, double x0, double x1) {
  if (x0 == x1) return;

  VekActiveSeg *hs = vek_svp_intersect_new_seg();
  hs->flags = VEK_ACTIVE_FLAGS_DEL | (seg->flags & VEK_ACTIVE_FLAGS_OUT);
  if (seg->flags & VEK_ACTIVE_FLAGS_OUT) ctx->out->add_point(ctx->out, seg->seg_id, x0, ctx->y);
  hs->seg_id = seg->seg_id;
  hs->horiz_x = x0;
  // seg leaves x0, so the change it holds there (the -delta_wind of a
  // previous horizontal piece of the same run ending at x0) stays with the
  // stub; seg carries -delta_wind alone to x1.  Each piece of a run of
  // horizontal pieces thus carries the run's winding change along its whole
  // length:
  //
  //   x0 -------> x1 -------> x2    stubs at x0 (+d) and x1 (+d - d = 0),
  //                                 seg at x2 (-d)
  hs->horiz_delta_wind = seg->delta_wind + seg->horiz_delta_wind;
  hs->stack = nullptr;
  seg->horiz_delta_wind = -seg->delta_wind;
  vek_svp_intersect_add_horiz(ctx, hs);

  // Whether the record passed next faces a neighbour it was not tested
  // against.
  bool test = true;
  // Bound: each pass of the outer loop moves seg one place (a swap, never
  // back) or ends it; each true test of the inner loop has swapped the
  // record passed one place away from seg, on the side seg has left, and
  // ends at the list's end.  So n passes and n^2 tests at most for n active
  // records, whatever the tests answer; n passes on input without
  // coincidences.
  if (x0 > x1) {
    for (VekActiveSeg *left = seg->left; left != nullptr; left = seg->left) {
      if (greater_x(left) <= x1) break;
      if (smaller_x(left) <= x1 && line_at(left, x1, ctx->y) >= 0) break;
      if (left->y0 != ctx->y && left->y1 != ctx->y) vek_svp_intersect_break(ctx, left, ctx->y);
      vek_svp_intersect_swap_active(ctx, left, seg);
      if (!test) continue;
      test = false;
      while (left->right != nullptr && vek_svp_intersect_test_cross(ctx, left, left->right, VEK_BREAK_RIGHT))
        test = true;
    }
  } else {
    for (VekActiveSeg *right = seg->right; right != nullptr; right = seg->right) {
      if (smaller_x(right) >= x1) break;
      if (greater_x(right) >= x1 && line_at(right, x1, ctx->y) <= 0) break;
      if (right->y0 != ctx->y && right->y1 != ctx->y) vek_svp_intersect_break(ctx, right, ctx->y);
      vek_svp_intersect_swap_active(ctx, seg, right);
      if (!test) continue;
      test = false;
      while (right->left != nullptr && vek_svp_intersect_test_cross(ctx, right->left, right, VEK_BREAK_RIGHT))
        test = true;
    }
  }

  seg->x[0] = x1;
  seg->x[1] = x1;
  vek_svp_intersect_set_horiz_x(ctx, seg, x1);
  seg->flags &= ~VEK_ACTIVE_FLAGS_OUT;
  // Records that pass exactly through the piece's end are cut there, as at
  // the start of a segment.  Nothing else would cut them, yet the winding
  // left of them differs above and below the line:
  //
  //       \ R               R passes through x1.  Left of R the winding is
  //   x0 --X x1             w above the line and w - delta_wind below it
  //         \               (the piece lies between), so R's output must
  //                         end and start anew at X.
  //
  // Only a record exactly through the end (at distance 0, or with its
  // input piece by piece_cross) starts this, so that ends merely near a
  // record leave it as it was.
  VekActiveSeg *next = x0 > x1 ? seg->left : seg->right;
  if (next != nullptr && next->y1 != next->y0 && (line_at(next, x1, ctx->y) == 0 || piece_cross(next, x1, ctx->y) == 0))
    vek_svp_intersect_add_point(ctx, x1, ctx->y, x0 > x1 ? seg->left : seg, VEK_BREAK_LEFT | VEK_BREAK_RIGHT);
}

// Input segment in_seg enters the sweep at its first point P.
static void vek_svp_intersect_add_seg(VekIntersectCtx *ctx, const VekSvpSeg *in_seg) {
  VekActiveSeg *seg = vek_svp_intersect_new_seg();
  seg->flags = 0;
  seg->in_seg = in_seg;
  seg->in_curs = 0;
  seg->n_stack_max = kStackInitialPoints;
  seg->stack = vek_new<VekPoint>(kStackInitialPoints);
  seg->horiz_delta_wind = 0;
  seg->wind_left = 0;
  VekPriPoint *pri_pt = vek_svp_intersect_new_point(ctx);
  pri_pt->user_data = seg;
  vek_svp_intersect_setup_seg(seg, pri_pt);
  vek_pri_insert(ctx->pq, pri_pt);

  // The candidate: the last record, scanning from the left, that P does not
  // lie left of.
  double x0 = in_seg->points[0].x;
  double y0 = in_seg->points[0].y;
  // P lies left of a record when it is left of its sub-piece's x range, or
  // within the range and left of its line.  Along an active list in order on
  // the sweep line that holds from some record onwards.
  VekActiveSeg *last = vek_skip_search(
      ctx,
      [x0, y0](const VekActiveSeg *test) {
        return x0 < greater_x(test) && (x0 < smaller_x(test) || line_at(test, x0, y0) < 0);
      },
      [x0, y0](const VekActiveSeg *test) { return passes_near(test, x0, y0); });

  VekActiveSeg *left = vek_svp_intersect_add_point(ctx, x0, y0, last, VEK_BREAK_LEFT | VEK_BREAK_RIGHT);
  seg->left = left;
  if (left == nullptr) {
    seg->right = ctx->active_head;
    ctx->active_head = seg;
  } else {
    seg->right = left->right;
    left->right = seg;
  }
  if (seg->right != nullptr) seg->right->left = seg;
  ctx->n_active++;
  vek_skip_insert(ctx, seg);

  seg->delta_wind = in_seg->dir ? 1 : -1;
  seg->horiz_x = x0;
  vek_svp_intersect_insert_line(ctx, seg);
}

// The sweep reached the nearest break point of seg: it becomes the top of
// the next sub-piece.  The writer gets no point here; the commit decides
// whether the output segment bends.
static void vek_svp_intersect_process_intersection(VekIntersectCtx *ctx, VekActiveSeg *seg) {
  int n_stack = --seg->n_stack;
  seg->x[1] = seg->stack[n_stack - 1].x;
  seg->y1 = seg->stack[n_stack - 1].y;
  seg->x[0] = seg->stack[n_stack].x;
  seg->y0 = seg->stack[n_stack].y;
  vek_svp_intersect_set_horiz_x(ctx, seg, seg->x[0]);
  vek_svp_intersect_insert_line(ctx, seg);
}

// The sweep reached the lower end of seg's current piece: start the next
// piece with pri_pt, or retire seg when the input segment is finished.
static void vek_svp_intersect_advance_cursor(VekIntersectCtx *ctx, VekActiveSeg *seg, VekPriPoint *pri_pt) {
  const VekSvpSeg *in_seg = seg->in_seg;
  VekSvpWriter *out = ctx->out;
  if (seg->flags & VEK_ACTIVE_FLAGS_OUT) out->add_point(out, seg->seg_id, seg->x[1], seg->y1);
  if (seg->in_curs + 1 == in_seg->n_points) {
    VekActiveSeg *left = seg->left, *right = seg->right;
    seg->flags |= VEK_ACTIVE_FLAGS_DEL;
    vek_svp_intersect_add_horiz(ctx, seg);
    vek_svp_intersect_active_delete(ctx, seg);
    // When the two swap (tops that coincide, or a crossing on the sweep
    // line), each now faces a new neighbour that nobody else will test.
    if (left != nullptr && right != nullptr &&
        vek_svp_intersect_test_cross(ctx, left, right, VEK_BREAK_LEFT | VEK_BREAK_RIGHT)) {
      vek_svp_intersect_insert_cross(ctx, right);
      vek_svp_intersect_insert_cross(ctx, left);
    }
    vek_svp_intersect_free_point(ctx, pri_pt);
  } else {
    vek_svp_intersect_set_horiz_x(ctx, seg, seg->x[1]);
    // The new piece's b is the other half of the commit list's key.
    vek_svp_intersect_horiz_key_moves(ctx, seg);
    vek_svp_intersect_setup_seg(seg, pri_pt);
    vek_pri_insert(ctx->pq, pri_pt);
    vek_svp_intersect_insert_line(ctx, seg);
  }
}

// Makes horiz_x non-decreasing along the active list among the records
// entered on this line.  Records that meet at one point can end up with tops
// a few ulps apart in the opposite order of their places in the active list
// (each cut computes its x from its own piece; a crossing on the line moves
// one top).  The commit groups records by equal horiz_x and takes the
// winding number from the left neighbour, so such a record would be judged
// against a neighbour not yet written out.  Each one out of order takes the
// x of the record left of it.
static void vek_svp_intersect_horiz_level(VekIntersectCtx *ctx) {
  // Bound: the entries of the commit list, each visited as a head and at
  // most once inside a run.
  for (VekActiveSeg *head = ctx->horiz_first; head != nullptr; head = head->horiz_right) {
    if (head->flags & VEK_ACTIVE_FLAGS_DEL) continue; // stubs and ended records are not active
    if (head->left != nullptr && (head->left->flags & VEK_ACTIVE_FLAGS_IN_HORIZ)) continue; // not a run's head
    double x_max = head->horiz_x;
    for (VekActiveSeg *r = head->right; r != nullptr && (r->flags & VEK_ACTIVE_FLAGS_IN_HORIZ); r = r->right) {
      if (r->horiz_x < x_max) {
        r->horiz_x = x_max;
        r->x[0] = x_max;
      } else {
        x_max = r->horiz_x;
      }
    }
  }
}

// Restores the order of the commit list.  A record's horiz_x can change
// while it is in the list: a crossing on the sweep line moves the less steep
// record's top, a horizontal piece or a break point of a record already
// entered on this line moves its x.  Those moves are a few ulps at most, but
// a record left out of place makes the commit write a horizontal piece
// backwards and start segments out of x order.  The list is almost always in
// order, so it is checked first; otherwise a stable sort under the order of
// vek_svp_intersect_add_horiz rebuilds it (the list that linking each record
// in turn would build).
static void vek_svp_intersect_horiz_sort(VekIntersectCtx *ctx) {
  vek_svp_intersect_horiz_order(ctx);
  ctx->horiz_moved = false;
}

// Whether r was entered in the commit list on this line at x.  The horiz_x
// of a record not entered is that of an earlier line, and may equal x by
// chance (a record cut at x on an earlier line); such a record does not lie
// at x now and must not join the stretch:
//
//   y0   - - -R- - - - -    R was cut at x on the line y0 (its horiz_x
//            /   A  B       is x); on the line y, A and B cross at x
//           /     \/        beside R, whose horiz_x still reads x.
//   y    - / - - -X- - -
//
static inline bool entered_at(const VekActiveSeg *r, double x) {
  return (r->flags & VEK_ACTIVE_FLAGS_IN_HORIZ) && r->horiz_x == x;
}

// Writes out the stretch of the active list around curs whose records were
// entered on this line with horiz_x == x: from the winding number left of it, each record gets its
// wind_left, and one whose winding changed (or that has no output yet, or
// was CROSSED) starts a new output segment at (x, y).  Returns the winding
// number right of the stretch.  The records handled are marked so by
// clearing IN_HORIZ.
//
// Records at one x are normally one stretch.  Collinear records crossed by
// one edge can be cut a few ulps apart in y, so that one of them stays in
// between, cut only on the next line:
//
//     B,C,D  A          A crosses the line along which B, C and D run.
//         \ /           A x B and A x D round to y, A x C to y + 1 ulp:
//   - - - -X- - - y     on the line y, A, B and D are cut at x; C, cut
//         / \           only on the next line, lies among them and
//                       separates D from the others.
//
// The commit then calls this once more for each record not reached.
static int vek_svp_intersect_commit_run(VekIntersectCtx *ctx, VekActiveSeg *curs, double x) {
  VekSvpWriter *out = ctx->out;
  // The leftmost active record at x, and the winding number left of it.
  VekActiveSeg *left;
  // Bound (both loops): the records at x.
  for (left = curs->left; left != nullptr && entered_at(left, x); left = curs->left) curs = left;
  int winding_number = left != nullptr ? left->wind_left + left->delta_wind : 0;
  for (; curs != nullptr && entered_at(curs, x); curs = curs->right) {
    if (!(curs->flags & VEK_ACTIVE_FLAGS_OUT) || curs->wind_left != winding_number ||
        (curs->flags & VEK_ACTIVE_FLAGS_CROSSED)) {
      if (curs->flags & VEK_ACTIVE_FLAGS_OUT) {
        out->add_point(out, curs->seg_id, curs->horiz_x, ctx->y);
        out->close_segment(out, curs->seg_id);
      }
      curs->seg_id = out->add_segment(out, winding_number, curs->delta_wind, x, ctx->y);
      curs->flags |= VEK_ACTIVE_FLAGS_OUT;
    }
    curs->wind_left = winding_number;
    curs->flags &= ~VEK_ACTIVE_FLAGS_IN_HORIZ;
    winding_number += curs->delta_wind;
  }
  return winding_number;
}

// The winding number just below the sweep line between last_x and x, for a
// horizontal piece that runs there and starts where only ended records and
// stubs stood (so no run at last_x gave the winding).  `from` is the first
// commit-list entry at x.  The piece cut every active record it passes, and
// such records sit in the commit list between last_x and x: there are none,
// so the winding is the one left of an active record at x, taken from its
// left neighbour as a run takes it.  When only ended records and stubs
// stand at x too, the active list is walked from its head to the last
// record not right of last_x (its bound: the length of the active list;
// only a horizontal piece with nothing but ended records at both of its
// ends takes this walk).
static int vek_svp_intersect_winding_between(VekIntersectCtx *ctx, VekActiveSeg *from, double last_x) {
  double x = from->horiz_x;
  // Bound: the commit-list entries at x.
  while (from != nullptr && from->horiz_x == x && (from->flags & VEK_ACTIVE_FLAGS_DEL)) from = from->horiz_right;
  if (from != nullptr && from->horiz_x == x) {
    VekActiveSeg *left = from->left;
    // Bound: the records left of `from` in the active list.
    while (left != nullptr && entered_at(left, x)) left = left->left;
    return left != nullptr ? left->wind_left + left->delta_wind : 0;
  }
  double y = ctx->y;
  auto x_at = [y](const VekActiveSeg *test) { return test->y0 == y ? test->x[0] : piece_x_at(test, y); };
  VekActiveSeg *r = vek_skip_search(
      ctx, [&](const VekActiveSeg *test) { return x_at(test) > last_x; },
      [&](const VekActiveSeg *test) { return passes_near(test, last_x, y); });
  return r != nullptr ? r->wind_left + r->delta_wind : 0;
}

// Writes out what happened on the sweep line.  Runs of commit-list records
// with equal horiz_x are taken left to right; w is the winding number just
// right of the records handled so far, h the winding along the line between
// runs (from horizontal pieces), last_x the previous run's x.  After a run of
// ended records and stubs alone, w is not known (the records left of it may
// lie anywhere); it is looked up when a horizontal piece starts there.
static void vek_svp_intersect_horiz_commit(VekIntersectCtx *ctx) {
  VekSvpWriter *out = ctx->out;
  vek_svp_intersect_horiz_settle(ctx);
  vek_svp_intersect_horiz_level(ctx);
  vek_svp_intersect_horiz_sort(ctx);
  int winding_number = 0;
  bool winding_known = false;
  int horiz_wind = 0;
  double last_x = 0;
  VekActiveSeg *seg = ctx->horiz_first;
  // Bound: the entries of the commit list, each passed once by the inner
  // loop.
  while (seg != nullptr) {
    double x = seg->horiz_x;

    if (horiz_wind != 0) {
      if (!winding_known) winding_number = vek_svp_intersect_winding_between(ctx, seg, last_x);
      winding_known = true;
      int seg_id = out->add_segment(out, winding_number, horiz_wind, last_x, ctx->y);
      out->add_point(out, seg_id, x, ctx->y);
      out->close_segment(out, seg_id);
    }

    VekActiveSeg *curs = seg;
    while (curs != nullptr && curs->horiz_x == x && (curs->flags & VEK_ACTIVE_FLAGS_DEL)) curs = curs->horiz_right;
    if (curs != nullptr && curs->horiz_x == x) {
      winding_number = vek_svp_intersect_commit_run(ctx, curs, x);
      winding_known = true;
    } else if (horiz_wind == 0) {
      // Right of records that ended here the winding below the line is
      // that of whatever active record lies left of them.
      winding_known = false;
    }

    do {
      VekActiveSeg *next = seg->horiz_right;
      // A record at x that the run did not reach (see commit_run) is written
      // out with its own stretch; the winding between runs stays as it was.
      if ((seg->flags & (VEK_ACTIVE_FLAGS_DEL | VEK_ACTIVE_FLAGS_IN_HORIZ)) == VEK_ACTIVE_FLAGS_IN_HORIZ)
        vek_svp_intersect_commit_run(ctx, seg, x);
      seg->flags &= ~(VEK_ACTIVE_FLAGS_IN_HORIZ | VEK_ACTIVE_FLAGS_CROSSED);
      horiz_wind += seg->horiz_delta_wind;
      seg->horiz_delta_wind = 0;
      if (seg->flags & VEK_ACTIVE_FLAGS_DEL) {
        if (seg->flags & VEK_ACTIVE_FLAGS_OUT) out->close_segment(out, seg->seg_id);
        vek_svp_intersect_active_free(seg);
      }
      seg = next;
    } while (seg != nullptr && seg->horiz_x == x);

    last_x = x;
  }
  ctx->horiz_first = nullptr;
  ctx->horiz_last = nullptr;
  ctx->horiz_moved = false;
  ctx->horiz_pending = false;
  ctx->horiz_links = 0;
  ctx->horiz_steps = 0;
}

namespace {

// Whether an input segment can be swept: two points or more, all finite,
// y never decreasing.
bool vek_svp_intersect_seg_ok(const VekSvpSeg *seg) {
  if (seg->n_points < 2 || seg->points == nullptr) return false;
  for (int i = 0; i < seg->n_points; i++) {
    if (!std::isfinite(seg->points[i].x) || !std::isfinite(seg->points[i].y)) return false;
    if (i > 0 && seg->points[i].y < seg->points[i - 1].y) return false;
  }
  return true;
}

// The input as the sweep needs it: null when `in` can be swept as it is,
// else a new SVP block holding the records of the sweepable segments in the
// order of vek_svp_seg_compare, sharing their point arrays (free the block
// alone, never its points).  Segments that cannot be swept are left out; an
// input out of order by first point y is sorted (a segment starting above
// the sweep line would send the sweep back up, and its records would cut
// each other without end).  One warning for each repair.
VekSvp *vek_svp_intersect_sweepable(const VekSvp *in) {
  int n_bad = 0;
  bool sorted = true;
  const VekSvpSeg *prev = nullptr;
  for (int i = 0; i < in->n_segs; i++) {
    const VekSvpSeg *seg = &in->segs[i];
    if (!vek_svp_intersect_seg_ok(seg)) {
      n_bad++;
      continue;
    }
    if (prev != nullptr && seg->points[0].y < prev->points[0].y) sorted = false;
    prev = seg;
  }
  if (n_bad == 0 && sorted) return nullptr;

  if (n_bad > 0)
    vek_warn("vek_svp_intersector: %d segments with fewer than two points, non-finite coordinates or points "
             "going up left out\n",
             n_bad);
  VekSvp *kept = vek_svp_new(in->n_segs - n_bad);
  for (int i = 0; i < in->n_segs; i++)
    if (vek_svp_intersect_seg_ok(&in->segs[i])) kept->segs[kept->n_segs++] = in->segs[i];
  if (!sorted) {
    vek_warn("vek_svp_intersector: segments not in order of their first point's y, sorted\n");
    // vek_svp_seg_compare is no strict weak order (it never answers 0):
    // the shared merge sort tolerates that, qsort need not.
    vek_merge_sort(kept->segs, static_cast<size_t>(kept->n_segs), vek_svp_seg_compare);
  }
  return kept;
}

} // namespace

// The sweep over an input that can be swept as it is (see
// vek_svp_intersect_sweepable) and lies within kSweepRange.
static void vek_svp_intersect_sweep(const VekSvp *in, VekSvpWriter *out) {
  VekIntersectCtx *ctx = vek_new<VekIntersectCtx>(1);
  ctx->in = in;
  ctx->out = out;
  ctx->pq = vek_pri_new();
  ctx->active_head = nullptr;
  ctx->horiz_first = nullptr;
  ctx->horiz_last = nullptr;
  ctx->horiz_moved = false;
  ctx->horiz_pending = false;
  ctx->horiz_links = 0;
  ctx->horiz_steps = 0;
  ctx->in_curs = 0;
  ctx->free_points = nullptr;
  ctx->blocks = nullptr;
  ctx->n_active = 0;
  ctx->n_breaks = 0;
  ctx->skip_head = vek_skip_node_new(nullptr, kSkipLevels);
  ctx->skip_rng = 0x9e3779b97f4a7c15ull;
  // The budget of break points.  With P pieces in all, exact arithmetic
  // gives at most P (P - 1) / 2 crossings of two records (two break points
  // each) and at most P cuts at each of the P ends: 2 P^2 break points.
  // Rounding can make a pair cross again further down; kBreakBudgetFactor
  // times that leaves ample room for it, and still ends every run.
  long long n_pieces = 0;
  for (int i = 0; i < in->n_segs; i++) n_pieces += in->segs[i].n_points - 1;
  double budget = static_cast<double>(kBreakBudgetFactor) * (2.0 * n_pieces * n_pieces + 1024);
  ctx->max_breaks = budget < 4e18 ? static_cast<long long>(budget) : 4000000000000000000LL;

  VekPriPoint *first_point = vek_svp_intersect_new_point(ctx);
  first_point->x = in->segs[0].points[0].x;
  first_point->y = in->segs[0].points[0].y;
  first_point->user_data = nullptr;
  ctx->y = first_point->y;
  vek_pri_insert(ctx->pq, first_point);

  // Bound: input points + input segments + max_breaks events, whatever the
  // comparisons say: the only events are the first point of each segment
  // (one event, reused), a piece's lower end (one per input point) and
  // break points, which vek_svp_intersect_push_pt alone queues and counts
  // against max_breaks.  Each event's work is bounded by the loops it runs,
  // named at each.
  while (!vek_pri_empty(ctx->pq)) {
    VekPriPoint *pri_point = vek_pri_choose(ctx->pq);
    VekActiveSeg *seg = static_cast<VekActiveSeg *>(pri_point->user_data);
    if (ctx->y != pri_point->y) {
      vek_svp_intersect_horiz_commit(ctx);
      ctx->y = pri_point->y;
    }
    if (seg == nullptr) {
      // The next input segment enters; the event is reused for the one after.
      vek_svp_intersect_add_seg(ctx, &in->segs[ctx->in_curs++]);
      if (ctx->in_curs < in->n_segs) {
        const VekSvpSeg *next = &in->segs[ctx->in_curs];
        pri_point->x = next->points[0].x;
        pri_point->y = next->points[0].y;
        vek_pri_insert(ctx->pq, pri_point);
      } else {
        vek_svp_intersect_free_point(ctx, pri_point);
      }
    } else if (seg->n_stack > 1) {
      vek_svp_intersect_process_intersection(ctx, seg);
      vek_svp_intersect_free_point(ctx, pri_point);
    } else {
      vek_svp_intersect_advance_cursor(ctx, seg, pri_point);
    }
  }

  vek_svp_intersect_horiz_commit(ctx);
  std::free(ctx->skip_head);
  vek_pri_free(ctx->pq);
  vek_svp_intersect_free_blocks(ctx);
  std::free(ctx);
}

// ---- Working scale ---------------------------------------------------------------
//
// The tolerances of the sweep (kEpsilonA and the exact tests around it) are
// absolute: they are far above the rounding of coordinates up to about 1e8
// and mean nothing once coordinates pass about 1e11, where the spacing of
// doubles itself exceeds them.  Input whose coordinates all lie within
// kSweepRange is swept as it is.  Larger input is swept at a power-of-two
// scale that brings it within kSweepRange (exact, apart from values that
// fall below the grid), its points snapped to a grid of spacing
// 2^-kSnapBits there, which is wider than kEpsilonA: two points that the
// scale brings within the tolerance of each other become one, and no two
// distinct points are closer than the tolerance.  x and y are scaled apart
// (a map that keeps lines, crossings, the order along the sweep line and so
// every winding number), so that a shape 1e17 wide and 3 high keeps its
// height.  The output comes back at the input's scale, again exactly (a
// point that would overflow is held at the largest finite value).
//
// One more degeneracy needs no scale to appear: a piece that rises by a few
// ulps (or by a subnormal) has almost no doubles between its ends' y, so a
// record crossing it cannot be cut where it crosses.  Within kSweepRange,
// when some piece rises by less than kYMerge, distinct y values closer than
// kYMerge are swept as one (the smallest of each cluster, so every point
// moves by less than kYMerge and y keeps its order); input without such a
// piece is swept untouched.

namespace {

// Largest magnitude of a coordinate swept without scaling, 2^20: the
// existing results for coordinates within +-1e6 stay as they are, and
// crossings there are exact to some 1e-10, far inside kEpsilonA.
constexpr int kSweepRangeExp = 20;
constexpr double kSweepRange = 1048576.0;

// Grid of the scaled input: 2^-16 (1.5e-5), just over kEpsilonA, leaving 36
// bits of resolution across the working range.
constexpr int kSnapBits = 16;

// Distinct y values within kSweepRange closer than this are merged: 2^-26
// (1.5e-8) is 64 ulps at the edge of the range and 1/670 of kEpsilonA.
constexpr double kYMerge = 1.4901161193847656e-08;

// Scale exponents: the input is swept at (x 2^-x, y 2^-y).
struct VekSweepScale {
  int x, y;
};

// A writer that hands on the sweep's calls at the input's scale.
struct VekSvpWriterScale {
  VekSvpWriter super;
  VekSvpWriter *out;
  VekSweepScale exp;
};

double vek_svp_intersect_unscale(double v, int exp) {
  double r = std::ldexp(v, exp);
  return std::isinf(r) ? std::copysign(DBL_MAX, r) : r;
}

int vek_svp_writer_scale_add_segment(VekSvpWriter *self, int wind_left, int delta_wind, double x, double y) {
  VekSvpWriterScale *w = reinterpret_cast<VekSvpWriterScale *>(self);
  return w->out->add_segment(w->out, wind_left, delta_wind, vek_svp_intersect_unscale(x, w->exp.x),
                             vek_svp_intersect_unscale(y, w->exp.y));
}

void vek_svp_writer_scale_add_point(VekSvpWriter *self, int seg_id, double x, double y) {
  VekSvpWriterScale *w = reinterpret_cast<VekSvpWriterScale *>(self);
  w->out->add_point(w->out, seg_id, vek_svp_intersect_unscale(x, w->exp.x), vek_svp_intersect_unscale(y, w->exp.y));
}

void vek_svp_writer_scale_close_segment(VekSvpWriter *self, int seg_id) {
  VekSvpWriterScale *w = reinterpret_cast<VekSvpWriterScale *>(self);
  w->out->close_segment(w->out, seg_id);
}

// The exponent e such that m 2^-e lies within kSweepRange, or 0 when m
// does already.
int vek_svp_intersect_range_exp(double m) {
  if (m <= kSweepRange) return 0;
  // m < 2^(ilogb(m) + 1), so m 2^-e < 2^kSweepRangeExp.
  return std::ilogb(m) + 1 - kSweepRangeExp;
}

// The scale at which to sweep `in`, whose coordinates are finite: (0, 0)
// when it lies within kSweepRange.
VekSweepScale vek_svp_intersect_scale_exp(const VekSvp *in) {
  double mx = 0, my = 0;
  for (int i = 0; i < in->n_segs; i++) {
    for (int j = 0; j < in->segs[i].n_points; j++) {
      mx = std::max(mx, std::fabs(in->segs[i].points[j].x));
      my = std::max(my, std::fabs(in->segs[i].points[j].y));
    }
  }
  return {vek_svp_intersect_range_exp(mx), vek_svp_intersect_range_exp(my)};
}

// v scaled by 2^-exp and snapped to the grid.
double vek_svp_intersect_snap(double v, int exp) {
  return std::ldexp(std::nearbyint(std::ldexp(v, kSnapBits - exp)), -kSnapBits);
}

// The y values of `in` merged where closer than kYMerge: sorted distinct
// values in ys[0 .. *n) and the value each is swept as in rep[]; null (and
// nothing to free) when no two are that close.  Otherwise free ys alone
// (rep lives in the same block).
double *vek_svp_intersect_y_merge(const VekSvp *in, int *n, double **rep) {
  // Only a piece rising by less than kYMerge needs the merge: without one,
  // nothing is sorted (the sort would cost a tenth of a sweep with few
  // crossings).
  bool flat = false;
  for (int i = 0; i < in->n_segs && !flat; i++) {
    const VekPoint *pts = in->segs[i].points;
    for (int j = 1; j < in->segs[i].n_points && !flat; j++) {
      double dy = pts[j].y - pts[j - 1].y;
      flat = dy > 0 && dy < kYMerge;
    }
  }
  if (!flat) return nullptr;
  size_t n_points = 0;
  for (int i = 0; i < in->n_segs; i++) n_points += static_cast<size_t>(in->segs[i].n_points);
  double *ys = vek_new<double>(2 * n_points);
  size_t k = 0;
  for (int i = 0; i < in->n_segs; i++)
    for (int j = 0; j < in->segs[i].n_points; j++) ys[k++] = in->segs[i].points[j].y;
  std::sort(ys, ys + k);
  k = static_cast<size_t>(std::unique(ys, ys + k) - ys);
  double *r = ys + n_points;
  bool merged = false;
  double c = ys[0];
  for (size_t i = 0; i < k; i++) {
    if (ys[i] - c >= kYMerge) c = ys[i];
    merged |= ys[i] != c;
    r[i] = c;
  }
  if (!merged) {
    std::free(ys);
    return nullptr;
  }
  *n = static_cast<int>(k);
  *rep = r;
  return ys;
}

// A copy of `in` with every point mapped through map(x, y), all points in
// the one block *block; free the block and the SVP record.  The maps used
// keep y non-decreasing along each segment and the order of first points'
// y, but first points that become equal can end up out of x order: the
// copy is then sorted again.
template <typename Map> VekSvp *vek_svp_intersect_mapped(const VekSvp *in, Map map, VekPoint **block) {
  size_t n_points = 0;
  for (int i = 0; i < in->n_segs; i++) n_points += static_cast<size_t>(in->segs[i].n_points);
  VekSvp *svp = vek_svp_new(in->n_segs);
  VekPoint *points = vek_new<VekPoint>(n_points);
  *block = points;
  bool sorted = true;
  for (int i = 0; i < in->n_segs; i++) {
    const VekSvpSeg &src = in->segs[i];
    VekSvpSeg &dst = svp->segs[i];
    dst = src;
    dst.points = points;
    for (int j = 0; j < src.n_points; j++) {
      points[j] = map(src.points[j]);
      if (j == 0) {
        dst.bbox = {points[0].x, points[0].y, points[0].x, points[0].y};
      } else {
        dst.bbox.x0 = std::min(dst.bbox.x0, points[j].x);
        dst.bbox.x1 = std::max(dst.bbox.x1, points[j].x);
        dst.bbox.y1 = points[j].y;
      }
    }
    points += src.n_points;
    if (i > 0) {
      const VekPoint &p = svp->segs[i - 1].points[0], &q = dst.points[0];
      if (q.y == p.y && q.x < p.x) sorted = false;
    }
  }
  svp->n_segs = in->n_segs;
  if (!sorted) vek_merge_sort(svp->segs, static_cast<size_t>(svp->n_segs), vek_svp_seg_compare);
  return svp;
}

} // namespace

void vek_svp_intersector(const VekSvp *in, VekSvpWriter *out) {
  if (in->n_segs == 0) return;
  VekSvp *kept = vek_svp_intersect_sweepable(in);
  if (kept != nullptr) in = kept;
  if (in->n_segs == 0) {
    std::free(kept);
    return;
  }
  VekSweepScale exp = vek_svp_intersect_scale_exp(in);
  VekPoint *block = nullptr;
  VekSvp *mapped = nullptr;
  if (exp.x == 0 && exp.y == 0) {
    int n_ys;
    double *rep;
    double *ys = vek_svp_intersect_y_merge(in, &n_ys, &rep);
    if (ys == nullptr) {
      vek_svp_intersect_sweep(in, out);
    } else {
      mapped = vek_svp_intersect_mapped(
          in,
          [&](VekPoint p) {
            return VekPoint{p.x, rep[std::lower_bound(ys, ys + n_ys, p.y) - ys]};
          },
          &block);
      std::free(ys);
      vek_svp_intersect_sweep(mapped, out);
    }
  } else {
    mapped = vek_svp_intersect_mapped(
        in,
        [&](VekPoint p) {
          return VekPoint{vek_svp_intersect_snap(p.x, exp.x), vek_svp_intersect_snap(p.y, exp.y)};
        },
        &block);
    VekSvpWriterScale scale_out = {
        {vek_svp_writer_scale_add_segment, vek_svp_writer_scale_add_point, vek_svp_writer_scale_close_segment},
        out,
        exp};
    vek_svp_intersect_sweep(mapped, &scale_out.super);
  }
  std::free(block);
  std::free(mapped);
  std::free(kept);
}
