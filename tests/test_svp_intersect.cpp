// Intersector, winding rules, rewinding writer and event queue.
//
// The module's static functions are reached by including its source: the
// queue, the commit list and the crossing tests are checked on hand-built
// records, the sweep through the public entry point, against winding numbers
// computed straight from the input polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "../library/vek_svp_intersect.cpp"
#include "pri_former.h"
#include "svp_oracles.h"
#include "svp_test_util.h"

namespace {

using svp_test::Contour;
using svp_test::PolyKind;

constexpr VekWindRule kRules[] = {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_INTERSECT, VEK_WIND_RULE_ODDEVEN,
                                  VEK_WIND_RULE_POSITIVE};

VekSvpWriterRewind *rewind_of(VekSvpWriter *w) { return reinterpret_cast<VekSvpWriterRewind *>(w); }

// Runs the intersector over svp with a rewinding writer for rule.
VekSvp *intersect(const VekSvp *svp, VekWindRule rule) {
  VekSvpWriter *w = vek_svp_writer_rewind_new(rule);
  vek_svp_intersector(svp, w);
  return vek_svp_writer_rewind_reap(w);
}

// A writer that records its calls as text.
struct RecordingWriter {
  VekSvpWriter super;
  std::vector<std::string> calls;
  int next_id = 0;

  static RecordingWriter *of(VekSvpWriter *w) { return reinterpret_cast<RecordingWriter *>(w); }
  static std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  static int add_segment(VekSvpWriter *w, int wind_left, int delta_wind, double x, double y) {
    RecordingWriter *r = of(w);
    r->calls.push_back("seg " + std::to_string(r->next_id) + " w" + std::to_string(wind_left) + " d" +
                       std::to_string(delta_wind) + " " + fmt(x) + "," + fmt(y));
    return r->next_id++;
  }
  static void add_point(VekSvpWriter *w, int id, double x, double y) {
    of(w)->calls.push_back("pt " + std::to_string(id) + " " + fmt(x) + "," + fmt(y));
  }
  static void close_segment(VekSvpWriter *w, int id) { of(w)->calls.push_back("close " + std::to_string(id)); }
  RecordingWriter() : super{add_segment, add_point, close_segment} {}
};

// An SVP of the given segments (points in stored order) with their dirs.
struct SegSpec {
  int dir;
  std::vector<VekPoint> pts;
};
VekSvp *make_svp(const std::vector<SegSpec> &segs) {
  VekSvp *svp = vek_svp_new(static_cast<int>(segs.size()));
  int cap = segs.empty() ? 1 : static_cast<int>(segs.size());
  for (const SegSpec &s : segs) {
    VekPoint *pts = vek_new<VekPoint>(s.pts.size());
    std::copy(s.pts.begin(), s.pts.end(), pts);
    vek_svp_add_segment(&svp, &cap, nullptr, static_cast<int>(s.pts.size()), s.dir, pts, nullptr);
  }
  return svp;
}

VekSvp *svp_of_contours(const std::vector<Contour> &cs) {
  VekVpath *vp = svp_test::vpath_from_contours(cs);
  VekSvp *svp = vek_svp_from_vpath(vp);
  std::free(vp);
  return svp;
}

// ---- Rewinding writer ------------------------------------------------------------

struct RuleCase {
  VekWindRule rule;
  int wind_left, delta_wind;
  int kept_dir; // -1: dropped
};

TEST(RewindWriter, RulesKeepAndOrientBoundaryPieces) {
  const RuleCase cases[] = {
      {VEK_WIND_RULE_POSITIVE, -1, 1, -1}, {VEK_WIND_RULE_POSITIVE, 0, 1, 1},  {VEK_WIND_RULE_POSITIVE, 1, -1, 0},
      {VEK_WIND_RULE_POSITIVE, 1, 1, -1},  {VEK_WIND_RULE_ODDEVEN, -2, 1, 1},  {VEK_WIND_RULE_ODDEVEN, -1, -1, 0},
      {VEK_WIND_RULE_ODDEVEN, 2, 2, -1},   {VEK_WIND_RULE_INTERSECT, 1, 1, 1}, {VEK_WIND_RULE_INTERSECT, 2, -1, 0},
      {VEK_WIND_RULE_INTERSECT, 0, 1, -1}, {VEK_WIND_RULE_NONZERO, 0, -1, 1},  {VEK_WIND_RULE_NONZERO, -1, 1, 0},
      {VEK_WIND_RULE_NONZERO, 1, 1, -1},   {VEK_WIND_RULE_NONZERO, -1, 2, -1},
  };
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "rule " << c.rule << " wind_left " << c.wind_left << " delta " << c.delta_wind);
    VekSvpWriter *w = vek_svp_writer_rewind_new(c.rule);
    int id = w->add_segment(w, c.wind_left, c.delta_wind, 3, 4);
    w->add_point(w, id, 5, 6);
    w->close_segment(w, id);
    VekSvp *svp = vek_svp_writer_rewind_reap(w);
    if (c.kept_dir < 0) {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(svp->n_segs, 0);
    } else {
      EXPECT_EQ(id, 0);
      ASSERT_EQ(svp->n_segs, 1);
      EXPECT_EQ(svp->segs[0].dir, c.kept_dir);
      ASSERT_EQ(svp->segs[0].n_points, 2);
      EXPECT_EQ(svp->segs[0].points[1].x, 5);
    }
    vek_svp_free(svp);
  }
}

TEST(RewindWriter, GrowsSegmentsAndPointsByDoubling) {
  VekSvpWriter *w = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  VekSvpWriterRewind *swr = rewind_of(w);
  EXPECT_EQ(swr->n_segs_max, 16);
  for (int i = 0; i < 17; i++) EXPECT_EQ(w->add_segment(w, 0, 1, i, i), i);
  EXPECT_EQ(swr->n_segs_max, 32);
  EXPECT_EQ(swr->svp->n_segs, 17);
  for (int i = 1; i <= 4; i++) w->add_point(w, 16, 16 + i, 16 + i);
  EXPECT_EQ(swr->n_points_max[16], 8);
  EXPECT_EQ(swr->n_points_max[15], 4);
  // Ids the writer never gave out are ignored.
  w->add_point(w, 17, 0, 0);
  w->add_point(w, -1, 0, 0);
  VekSvp *svp = vek_svp_writer_rewind_reap(w);
  ASSERT_EQ(svp->n_segs, 17);
  EXPECT_EQ(svp->segs[16].n_points, 5);
  EXPECT_EQ(svp->segs[16].points[4].x, 20);
  EXPECT_EQ(svp->segs[16].bbox.x1, 20);
  vek_svp_free(svp);
}

TEST(RewindWriter, BboxOfASegmentMovingLeft) {
  VekSvpWriter *w = vek_svp_writer_rewind_new(VEK_WIND_RULE_NONZERO);
  int id = w->add_segment(w, 0, 1, 10, 0);
  w->add_point(w, id, 7, 1);
  w->add_point(w, id, 4, 3);
  VekSvp *svp = vek_svp_writer_rewind_reap(w);
  const VekDRect &b = svp->segs[0].bbox;
  EXPECT_EQ(b.x0, 4);
  EXPECT_EQ(b.x1, 10);
  EXPECT_EQ(b.y0, 0);
  EXPECT_EQ(b.y1, 3);
  vek_svp_free(svp);
}

TEST(RewindWriterDeathTest, UnknownRuleDiesAtTheFirstSegment) {
  // Without add_segment the bad rule goes unnoticed.
  VekSvp *svp = vek_svp_writer_rewind_reap(vek_svp_writer_rewind_new(static_cast<VekWindRule>(7)));
  EXPECT_EQ(svp->n_segs, 0);
  vek_svp_free(svp);
  EXPECT_EXIT(
      {
        VekSvpWriter *w = vek_svp_writer_rewind_new(static_cast<VekWindRule>(7));
        w->add_segment(w, 0, 1, 0, 0);
      },
      testing::ExitedWithCode(1), "^Unknown wind rule 7\n$");
}

// ---- Event queue ------------------------------------------------------------------

TEST(PriQueue, OrdersByYThenX) {
  VekPriQ *pq = vek_pri_new();
  VekPriPoint p[3] = {{5, 0, nullptr}, {2, 1, nullptr}, {3, 0, nullptr}};
  for (VekPriPoint &e : p) vek_pri_insert(pq, &e);
  EXPECT_EQ(vek_pri_choose(pq), &p[2]);
  EXPECT_EQ(vek_pri_choose(pq), &p[0]);
  EXPECT_EQ(vek_pri_choose(pq), &p[1]);
  EXPECT_TRUE(vek_pri_empty(pq));
  vek_pri_insert(pq, &p[1]);
  EXPECT_FALSE(vek_pri_empty(pq));
  EXPECT_EQ(vek_pri_choose(pq), &p[1]);
  EXPECT_TRUE(vek_pri_empty(pq));
  vek_pri_free(pq);
}

TEST(PriQueue, RandomInterleavingMatchesASortedOracle) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(0, 20); // many equal keys
  VekPriQ *pq = vek_pri_new();
  std::vector<VekPriPoint> pool(3000);
  std::vector<VekPriPoint *> oracle;
  size_t next = 0;
  auto before = [](const VekPriPoint *p, const VekPriPoint *q) { return p->y < q->y || (p->y == q->y && p->x < q->x); };
  for (int step = 0; step < 6000; step++) {
    if (next < pool.size() && (oracle.empty() || rng() % 3 != 0)) {
      VekPriPoint *e = &pool[next++];
      e->x = coord(rng);
      e->y = coord(rng);
      vek_pri_insert(pq, e);
      oracle.push_back(e);
    } else if (!oracle.empty()) {
      auto it = std::min_element(oracle.begin(), oracle.end(), before);
      VekPriPoint *got = vek_pri_choose(pq);
      ASSERT_EQ(got->x, (*it)->x) << "step " << step;
      ASSERT_EQ(got->y, (*it)->y) << "step " << step;
      oracle.erase(std::find(oracle.begin(), oracle.end(), got));
    }
    ASSERT_EQ(pq->n_items, oracle.size());
  }
  EXPECT_GE(pq->n_items_max, 16u);
  vek_pri_free(pq);
}

// Operations as the sweep makes them: an event taken and queued again with a
// new key (a piece's end), pairs of events of one key (a crossing), and keys
// from a short list, so that most keys are shared: both signs of zero,
// negative values, a denormal and the infinities among them.
TEST(PriQueue, EqualKeysComeOutInTheOrderOfTheFormerQueue) {
  const double values[] = {-HUGE_VAL, -1e300, -3, -1, -0.0, 0.0, 4.9e-324, 0.5, 1, 2, 3, 1e300, HUGE_VAL};
  for (int round = 0; round < 4; round++) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::mt19937 rng(77 + round);
    auto value = [&] { return values[rng() % std::size(values)]; };
    // Queues of up to 3000 events: the last rounds grow deep heaps whose
    // bottom levels are partly filled.
    size_t target = round < 2 ? 40 : 3000;
    std::vector<VekPriPoint> pool(2 * target + 2);
    std::vector<VekPriPoint *> free_events;
    for (VekPriPoint &e : pool) free_events.push_back(&e);
    VekPriQ *pq = vek_pri_new();
    vek_test::FormerPriQ former;
    auto queue = [&](VekPriPoint *e, double x, double y) {
      e->x = x;
      e->y = y;
      vek_pri_insert(pq, e);
      former.insert(e);
    };
    for (int step = 0; step < 40000; step++) {
      unsigned kind = rng() % 4;
      if (static_cast<size_t>(former.n_items) < target && free_events.size() >= 2 && kind < 2) {
        VekPriPoint *a = free_events.back();
        free_events.pop_back();
        double x = value(), y = value();
        queue(a, x, y);
        if (kind == 0) {
          VekPriPoint *b = free_events.back();
          free_events.pop_back();
          queue(b, x, y);
        }
      } else if (former.n_items > 0) {
        VekPriPoint *want = former.choose();
        VekPriPoint *got = vek_pri_choose(pq);
        ASSERT_EQ(got, want) << "step " << step;
        if (kind == 2)
          queue(got, value(), value());
        else
          free_events.push_back(got);
      }
      ASSERT_EQ(pq->n_items, static_cast<size_t>(former.n_items));
    }
    vek_pri_free(pq);
  }
}

// ---- Records and active list ------------------------------------------------------

// A context over an empty input with a recording writer; records made with
// seg_on() are linked into its active list from left to right.
struct Ctx {
  VekSvp *in = vek_svp_new(1);
  RecordingWriter out;
  VekIntersectCtx ctx{};
  std::vector<VekActiveSeg *> segs;
  std::vector<VekSvpSeg> in_segs = std::vector<VekSvpSeg>(16);

  explicit Ctx(double y) {
    ctx.in = in;
    ctx.out = &out.super;
    ctx.pq = vek_pri_new();
    ctx.y = y;
    ctx.max_breaks = 1 << 20;
  }
  ~Ctx() {
    vek_pri_free(ctx.pq);
    vek_svp_intersect_free_blocks(&ctx);
    for (VekActiveSeg *s : segs) vek_svp_intersect_active_free(s);
    for (VekSvpSeg &s : in_segs) std::free(s.points);
    std::free(in);
  }
  // A record on the piece p0-p1 appended at the right end of the active list.
  VekActiveSeg *seg_on(VekPoint p0, VekPoint p1, int dir = 1) {
    VekSvpSeg &is = in_segs[segs.size()];
    is.n_points = 2;
    is.dir = dir;
    is.points = vek_new<VekPoint>(2);
    is.points[0] = p0;
    is.points[1] = p1;
    VekActiveSeg *s = vek_svp_intersect_new_seg();
    s->in_seg = &is;
    s->n_stack_max = 4;
    s->stack = vek_new<VekPoint>(4);
    s->delta_wind = dir ? 1 : -1;
    VekPriPoint dummy;
    vek_svp_intersect_setup_seg(s, &dummy);
    s->horiz_x = s->x[0];
    s->left = segs.empty() ? nullptr : segs.back();
    if (s->left)
      s->left->right = s;
    else
      ctx.active_head = s;
    ctx.n_active++;
    segs.push_back(s);
    return s;
  }
  std::vector<VekActiveSeg *> active() const {
    std::vector<VekActiveSeg *> v;
    for (VekActiveSeg *s = ctx.active_head; s; s = s->right) v.push_back(s);
    return v;
  }
  // The commit list as the commit reads it.
  std::vector<VekActiveSeg *> horiz() {
    vek_svp_intersect_horiz_settle(&ctx);
    std::vector<VekActiveSeg *> v;
    for (VekActiveSeg *s = ctx.horiz_first; s; s = s->horiz_right) v.push_back(s);
    return v;
  }
  // The queued events, in queue order (drained and re-queued).
  std::vector<VekPriPoint> events() {
    std::vector<VekPriPoint *> v;
    while (!vek_pri_empty(ctx.pq)) v.push_back(vek_pri_choose(ctx.pq));
    std::vector<VekPriPoint> r;
    for (VekPriPoint *p : v) {
      r.push_back(*p);
      vek_pri_insert(ctx.pq, p);
    }
    return r;
  }
};

TEST(ActiveList, SetupSegNormalisesTheLineAndSetsBneg) {
  Ctx c(0);
  VekActiveSeg *s = c.seg_on({0, 0}, {3, 4});
  EXPECT_DOUBLE_EQ(s->a, 0.8);
  EXPECT_DOUBLE_EQ(s->b, -0.6);
  EXPECT_DOUBLE_EQ(s->c, 0);
  EXPECT_EQ(s->flags & VEK_ACTIVE_FLAGS_BNEG, VEK_ACTIVE_FLAGS_BNEG);
  EXPECT_EQ(s->n_stack, 1);
  EXPECT_EQ(s->stack[0].x, 3);
  VekActiveSeg *z = c.seg_on({2, 2}, {2, 2});
  EXPECT_EQ(z->a, 0);
  EXPECT_EQ(z->b, 0);
  EXPECT_EQ(z->c, 0);
  EXPECT_EQ(z->flags & VEK_ACTIVE_FLAGS_BNEG, 0);
}

TEST(ActiveList, CommitListOrderForEqualHorizXAndB) {
  Ctx c(0);
  VekActiveSeg *a = c.seg_on({1, 0}, {0, 1}); // b > 0
  VekActiveSeg *b = c.seg_on({1, 0}, {2, 1}); // b < 0
  VekActiveSeg *d = c.seg_on({1, 0}, {0, 1}); // same x and b as a
  VekActiveSeg *e = c.seg_on({1, 0}, {3, 1}); // b below all
  VekActiveSeg *f = c.seg_on({0, 0}, {0, 1}); // smaller x
  for (VekActiveSeg *s : {a, b, d, e, f}) vek_svp_intersect_add_horiz(&c.ctx, s);
  std::vector<VekActiveSeg *> want = {f, a, d, b, e};
  EXPECT_EQ(c.horiz(), want);
  EXPECT_EQ(c.ctx.horiz_last, e);
  EXPECT_EQ(e->horiz_left, b);
}

TEST(ActiveList, DoubleInsertionWarnsOnceAndChangesNothing) {
  Ctx c(0);
  VekActiveSeg *a = c.seg_on({0, 0}, {0, 1});
  VekActiveSeg *b = c.seg_on({1, 0}, {1, 1});
  vek_svp_intersect_add_horiz(&c.ctx, a);
  vek_svp_intersect_add_horiz(&c.ctx, b);
  testing::internal::CaptureStderr();
  vek_svp_intersect_add_horiz(&c.ctx, a);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "*** attempt to put segment in horiz list twice\n");
  std::vector<VekActiveSeg *> want = {a, b};
  EXPECT_EQ(c.horiz(), want);
}

TEST(ActiveList, SwapAndDelete) {
  Ctx c(0);
  VekActiveSeg *a = c.seg_on({0, 0}, {0, 1});
  VekActiveSeg *b = c.seg_on({1, 0}, {1, 1});
  VekActiveSeg *d = c.seg_on({2, 0}, {2, 1});
  vek_svp_intersect_swap_active(&c.ctx, a, b);
  EXPECT_EQ(c.ctx.active_head, b);
  EXPECT_EQ(c.active(), (std::vector<VekActiveSeg *>{b, a, d}));
  vek_svp_intersect_swap_active(&c.ctx, a, d);
  EXPECT_EQ(c.active(), (std::vector<VekActiveSeg *>{b, d, a}));
  EXPECT_EQ(a->left, d);
  EXPECT_EQ(a->right, nullptr);
  vek_svp_intersect_active_delete(&c.ctx, b);
  EXPECT_EQ(c.ctx.active_head, d);
  EXPECT_EQ(d->left, nullptr);
  EXPECT_EQ(b->right, d); // the deleted record keeps its links
}

// ---- Crossing tests ------------------------------------------------------------------

TEST(CrossingTests, AddPointCutsNeighboursWithinTolerance) {
  // Two records pass within 1e-5 of (5, 5), the third far right of it.
  Ctx c(0);
  // (Slanted, so that the point lies within each one's x span.)
  VekActiveSeg *l = c.seg_on({4 - 4e-6, 0}, {6 - 4e-6, 10});
  VekActiveSeg *r = c.seg_on({6 + 4e-6, 0}, {4 + 4e-6, 10});
  VekActiveSeg *far = c.seg_on({9, 0}, {7, 10});
  // With no flags nothing is cut and the candidate comes back.
  EXPECT_EQ(vek_svp_intersect_add_point(&c.ctx, 5, 5, l, 0), l);
  EXPECT_TRUE(c.events().empty());
  VekActiveSeg *after = vek_svp_intersect_add_point(&c.ctx, 5, 5, l, VEK_BREAK_LEFT | VEK_BREAK_RIGHT);
  EXPECT_EQ(after, l); // r's x at the cut exceeds the point's x
  EXPECT_EQ(l->n_stack, 2);
  EXPECT_EQ(r->n_stack, 2);
  EXPECT_EQ(far->n_stack, 1);
  EXPECT_EQ(l->y1, 5);
  EXPECT_DOUBLE_EQ(r->x[1], 5 + 4e-6);
  EXPECT_EQ(c.events().size(), 2u);
}

TEST(CrossingTests, AddPointReturnsLastCutRecordNotRightOfThePoint) {
  Ctx c(0);
  c.seg_on({0, 0}, {0, 10});
  VekActiveSeg *m1 = c.seg_on({4 - 4e-6, 0}, {6 - 4e-6, 10});
  VekActiveSeg *m2 = c.seg_on({4 - 2e-6, 0}, {6 - 2e-6, 10});
  VekActiveSeg *m3 = c.seg_on({6 + 2e-6, 0}, {4 + 2e-6, 10});
  // Candidate m1: m1 is cut on the left, m2 and m3 on the right.
  EXPECT_EQ(vek_svp_intersect_add_point(&c.ctx, 5, 5, m1, VEK_BREAK_LEFT | VEK_BREAK_RIGHT), m2);
  EXPECT_EQ(m3->n_stack, 2);
}

TEST(CrossingTests, BreakPointAtThePendingEndsYMergesWithIt) {
  Ctx c(0);
  VekActiveSeg *s = c.seg_on({0, 0}, {10, 10});
  vek_svp_intersect_push_pt(&c.ctx, s, 5, 5);
  vek_svp_intersect_push_pt(&c.ctx, s, 5 + 1e-14, 5); // same y: the pending point takes the x
  EXPECT_EQ(s->n_stack, 2);
  EXPECT_EQ(s->stack[1].x, 5 + 1e-14);
  EXPECT_EQ(s->x[1], 5 + 1e-14);
  vek_svp_intersect_push_pt(&c.ctx, s, 2, 2);
  EXPECT_EQ(s->n_stack, 3);
  EXPECT_EQ(c.events().size(), 2u);
  Ctx d(0);
  VekActiveSeg *t = d.seg_on({0, 0}, {10, 10});
  vek_svp_intersect_push_pt(&d.ctx, t, 10 - 1e-14, 10); // at the piece's own end: nothing
  EXPECT_EQ(t->n_stack, 1);
  EXPECT_EQ(t->x[1], 10);
  EXPECT_TRUE(d.events().empty());
}

TEST(CrossingTests, CoincidingTopsEndingTogetherSwapWhenBottomsAreReversed) {
  for (double lx1 : {3.0, 1.0}) {
    Ctx c(0);
    VekActiveSeg *l = c.seg_on({2, 0}, {lx1, 4});
    VekActiveSeg *r = c.seg_on({2, 0}, {2, 4});
    int swapped = vek_svp_intersect_test_cross(&c.ctx, l, r, VEK_BREAK_LEFT | VEK_BREAK_RIGHT);
    EXPECT_EQ(swapped, lx1 > 2 ? 1 : 0);
    EXPECT_EQ(c.ctx.active_head, lx1 > 2 ? r : l);
    EXPECT_TRUE(c.events().empty());
  }
}

TEST(CrossingTests, CoincidingTopsRightEndsFirstWithinToleranceCutsLeft) {
  // R ends at (2, 2) within 1e-5 of L's line: L is cut at y 2.  L's x there
  // is 2 - 1e-6, not right of R's end, so the pair stays.
  {
    Ctx c(0);
    VekActiveSeg *l = c.seg_on({0, 0}, {4 - 2e-6, 4});
    VekActiveSeg *r = c.seg_on({0, 0}, {2, 2});
    EXPECT_EQ(vek_svp_intersect_test_cross(&c.ctx, l, r, VEK_BREAK_LEFT), 0);
    EXPECT_EQ(l->n_stack, 2);
    EXPECT_EQ(l->y1, 2);
    EXPECT_DOUBLE_EQ(l->x[1], 2 - 1e-6);
    EXPECT_EQ(c.ctx.active_head, l);
  }
  // Mirrored just past R's end: L's x at y 2 is right of it, so they swap.
  {
    Ctx c(0);
    VekActiveSeg *l = c.seg_on({0, 0}, {4 + 2e-6, 4});
    VekActiveSeg *r = c.seg_on({0, 0}, {2, 2});
    EXPECT_EQ(vek_svp_intersect_test_cross(&c.ctx, l, r, VEK_BREAK_LEFT), 1);
    EXPECT_EQ(l->n_stack, 2);
    EXPECT_EQ(c.ctx.active_head, r);
  }
}

TEST(CrossingTests, CrossingBelowTheLineBreaksBothAndSwapsNothing) {
  Ctx c(0);
  VekActiveSeg *l = c.seg_on({0, 0}, {4, 4});
  VekActiveSeg *r = c.seg_on({4, 0}, {0, 4});
  EXPECT_EQ(vek_svp_intersect_test_cross(&c.ctx, l, r, VEK_BREAK_LEFT | VEK_BREAK_RIGHT), 0);
  EXPECT_EQ(c.ctx.active_head, l);
  for (VekActiveSeg *s : {l, r}) {
    EXPECT_EQ(s->n_stack, 2);
    EXPECT_DOUBLE_EQ(s->x[1], 2);
    EXPECT_DOUBLE_EQ(s->y1, 2);
  }
  std::vector<VekPriPoint> ev = c.events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_DOUBLE_EQ(ev[0].y, 2);
}

TEST(CrossingTests, BreakPointsBeyondTheRunsBudgetAreNotPushed) {
  // The budget that bounds a run: once spent, crossings stay uncut (one
  // warning) instead of feeding the queue without end.
  Ctx c(0);
  c.ctx.max_breaks = 1;
  VekActiveSeg *l = c.seg_on({0, 0}, {4, 4});
  VekActiveSeg *r = c.seg_on({4, 0}, {0, 4});
  testing::internal::CaptureStderr();
  EXPECT_EQ(vek_svp_intersect_test_cross(&c.ctx, l, r, VEK_BREAK_LEFT | VEK_BREAK_RIGHT), 0);
  vek_svp_intersect_push_pt(&c.ctx, l, 3, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vek_svp_intersector: more than 1 break points, further crossings left uncut\n");
  EXPECT_EQ(l->n_stack + r->n_stack, 3);
  EXPECT_EQ(c.events().size(), 1u);
}

TEST(CrossingTests, CrossingAboveTheRightTopIsMovedThere) {
  // On the sweep line y 3 both records were cut (tops moved to the line),
  // L at x 3 and R at x 1: they crossed at (2, 2), above R's top.  The point
  // moves to R's top (1, 3), which lies on the line for both, so they are
  // swapped at once and L, the loser (equal a: R wins), takes x 1.
  Ctx c(3);
  VekActiveSeg *l = c.seg_on({0, 0}, {4, 4});
  VekActiveSeg *r = c.seg_on({4, 0}, {0, 4});
  vek_svp_intersect_break(&c.ctx, l, 3);
  vek_svp_intersect_break(&c.ctx, r, 3);
  EXPECT_EQ(l->x[0], 3);
  EXPECT_EQ(r->x[0], 1);
  EXPECT_EQ(vek_svp_intersect_test_cross(&c.ctx, l, r, VEK_BREAK_LEFT | VEK_BREAK_RIGHT), 1);
  EXPECT_EQ(c.ctx.active_head, r);
  EXPECT_EQ(l->x[0], 1);
  EXPECT_EQ(l->horiz_x, 1);
  EXPECT_TRUE(c.events().empty());
}

TEST(CrossingTests, CrossingOnTheSweepLineSwapsAtOnce) {
  // Both start on y 0 at x 0 and 0 + 1e-9: they cross right on the line.
  Ctx c(0);
  VekActiveSeg *l = c.seg_on({1e-9, 0}, {4, 4}); // a = 1/sqrt 2
  VekActiveSeg *r = c.seg_on({0, 0}, {1, 4});    // steeper: a larger
  EXPECT_EQ(vek_svp_intersect_test_cross(&c.ctx, l, r, VEK_BREAK_LEFT | VEK_BREAK_RIGHT), 1);
  EXPECT_EQ(c.ctx.active_head, r);
  EXPECT_EQ(l->x[0], 0); // the loser takes the winner's top x
  EXPECT_EQ(l->horiz_x, 0);
  EXPECT_EQ(l->horiz_delta_wind, 1);
  EXPECT_EQ(r->horiz_delta_wind, -1);
  EXPECT_TRUE(c.events().empty());
}

TEST(CrossingTests, InsertCrossMovesARecordPastSeveralNeighbours) {
  // A record that starts right of two others at a shared top and heads left
  // of both is swapped twice.
  Ctx c(0);
  VekActiveSeg *a = c.seg_on({2, 0}, {2.5, 4});
  VekActiveSeg *b = c.seg_on({2, 0}, {3, 4});
  VekActiveSeg *s = c.seg_on({2, 0}, {0, 4});
  vek_svp_intersect_insert_cross(&c.ctx, s);
  EXPECT_EQ(c.active(), (std::vector<VekActiveSeg *>{s, a, b}));
}

// ---- The sweep -------------------------------------------------------------------------

std::string joined(const std::vector<std::string> &v) {
  std::string s;
  for (const std::string &e : v) s += e + "; ";
  return s;
}

TEST(Sweep, EmptyInputCallsNothing) {
  VekSvp *svp = vek_svp_new(1);
  RecordingWriter w;
  vek_svp_intersector(svp, &w.super);
  EXPECT_TRUE(w.calls.empty());
  std::free(svp);
}

TEST(Sweep, TwoSidesWithTheirWindings) {
  VekSvp *svp = make_svp({{1, {{0, 0}, {0, 10}}}, {0, {{10, 0}, {10, 10}}}});
  RecordingWriter w;
  vek_svp_intersector(svp, &w.super);
  EXPECT_EQ(joined(w.calls), "seg 0 w0 d1 0,0; seg 1 w1 d-1 10,0; pt 0 0,10; pt 1 10,10; close 0; close 1; ");
  vek_svp_free(svp);
}

TEST(Sweep, SingleHorizontalPieceIsWrittenFromSmallerToGreaterX) {
  for (int dir : {1, 0}) {
    // dir 1: the piece runs right (2 -> 6); dir 0 stores it the same way, but
    // a leftward piece needs the points in stored order 6 -> 2.
    VekSvp *right = make_svp({{dir, {{2, 5}, {6, 5}}}});
    RecordingWriter w;
    vek_svp_intersector(right, &w.super);
    std::string d = dir ? "d1" : "d-1";
    EXPECT_EQ(joined(w.calls), "seg 0 w0 " + d + " 2,5; pt 0 6,5; close 0; ");
    vek_svp_free(right);
  }
  VekSvp *left = make_svp({{1, {{6, 5}, {2, 5}}}});
  RecordingWriter w;
  vek_svp_intersector(left, &w.super);
  EXPECT_EQ(joined(w.calls), "seg 0 w0 d-1 2,5; pt 0 6,5; close 0; ");
  vek_svp_free(left);
}

TEST(Sweep, ZeroLengthHorizontalPieceChangesNothing) {
  VekSvp *svp = make_svp({{1, {{0, 0}, {0, 5}, {0, 5}, {0, 10}}}, {0, {{4, 0}, {4, 10}}}});
  RecordingWriter w;
  vek_svp_intersector(svp, &w.super);
  EXPECT_EQ(joined(w.calls), "seg 0 w0 d1 0,0; seg 1 w1 d-1 4,0; pt 0 0,5; pt 0 0,5; pt 0 0,10; pt 1 4,10; close 0; "
                             "close 1; ");
  vek_svp_free(svp);
}

TEST(Sweep, BreakPointsWhereNothingChangesDoNotReachTheOutput) {
  // A bow tie: the diagonals cross at (5, 5) and are cut there (the winding
  // changes); the verticals run through the crossing's y untouched.  Six
  // segments of two points each: no other point appears.
  VekSvp *svp = svp_of_contours({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}});
  VekSvp *out = intersect(svp, VEK_WIND_RULE_NONZERO);
  EXPECT_EQ(svp_test::svp_check_valid(out), "");
  int n_points = 0;
  for (int i = 0; i < out->n_segs; i++) n_points += out->segs[i].n_points;
  EXPECT_EQ(out->n_segs, 6);
  EXPECT_EQ(n_points, 12);
  vek_svp_free(out);
  vek_svp_free(svp);
}

TEST(Sweep, HorizontalPieceRunningLeftOverTwoActiveSegments) {
  // The segment from (10, 0) runs down to (10, 5), then left to (0, 5) over
  // the verticals at x 3 and 6, then down.  Those two are cut at y 5 (their
  // output segments end there and new ones start) and the record ends up
  // left of both: it starts its new output segment first, with winding 0 on
  // its left.  The horizontal pieces 0-3, 3-6 and 6-10 separate windings
  // 1/0, 2/1 and 3/2 below/above the line.  (The writer gets (10, 5) twice:
  // once as the end of the first piece, once as the start of the
  // horizontal one.)
  VekSvp *svp = make_svp({{1, {{3, 0}, {3, 10}}}, {1, {{6, 0}, {6, 10}}}, {1, {{10, 0}, {10, 5}, {0, 5}, {0, 10}}}});
  RecordingWriter w;
  vek_svp_intersector(svp, &w.super);
  EXPECT_EQ(joined(w.calls), "seg 0 w0 d1 3,0; seg 1 w1 d1 6,0; seg 2 w2 d1 10,0; pt 2 10,5; pt 2 10,5; "
                             "seg 3 w0 d1 0,5; seg 4 w1 d-1 0,5; pt 4 3,5; close 4; "
                             "pt 0 3,5; close 0; seg 5 w1 d1 3,5; seg 6 w2 d-1 3,5; pt 6 6,5; close 6; "
                             "pt 1 6,5; close 1; seg 7 w2 d1 6,5; seg 8 w3 d-1 6,5; pt 8 10,5; close 8; close 2; "
                             "pt 3 0,10; pt 5 3,10; pt 7 6,10; close 3; close 5; close 7; ");
  vek_svp_free(svp);
}

// ---- Bad input ------------------------------------------------------------------------------

TEST(Sweep, NonFiniteAndShortSegmentsAreLeftOutWithOneWarning) {
  VekSvp *svp = make_svp({{1, {{0, 0}, {0, 10}}},
                          {1, {{1, 0}, {NAN, 5}}},
                          {1, {{2, 1}}},
                          {0, {{4, 0}, {4, INFINITY}}},
                          {0, {{10, 0}, {10, 10}}}});
  testing::internal::CaptureStderr();
  VekSvp *out = intersect(svp, VEK_WIND_RULE_NONZERO);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vek_svp_intersector: 3 segments with fewer than two points, non-finite coordinates or points going up "
            "left out\n");
  ASSERT_EQ(out->n_segs, 2);
  EXPECT_EQ(out->segs[0].points[0].x, 0);
  EXPECT_EQ(out->segs[1].points[0].x, 10);
  vek_svp_free(out);
  vek_svp_free(svp);
  VekSvp *all_bad = make_svp({{1, {{NAN, 0}, {0, 1}}}});
  testing::internal::CaptureStderr();
  RecordingWriter w;
  vek_svp_intersector(all_bad, &w.super);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(w.calls.empty());
  vek_svp_free(all_bad);
}

TEST(Sweep, UnsortedInputIsSweptInOrderAndRisingSegmentsLeftOut) {
  // Out of order by first y (once made the sweep cut its records without
  // end), plus one segment whose points go up.
  VekSvp *sorted = make_svp({{1, {{0, 0}, {0, 10}}}, {1, {{5, 2}, {7, 9}}}, {0, {{10, 0}, {3, 10}}}});
  VekSvp *unsorted =
      make_svp({{1, {{5, 2}, {7, 9}}}, {0, {{10, 0}, {3, 10}}}, {1, {{4, 8}, {4, 1}}}, {1, {{0, 0}, {0, 10}}}});
  RecordingWriter want, got;
  vek_svp_intersector(sorted, &want.super);
  testing::internal::CaptureStderr();
  vek_svp_intersector(unsorted, &got.super);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vek_svp_intersector: 1 segments with fewer than two points, non-finite coordinates or points going up "
            "left out\n"
            "vek_svp_intersector: segments not in order of their first point's y, sorted\n");
  EXPECT_EQ(joined(got.calls), joined(want.calls));
  EXPECT_EQ(unsorted->segs[0].points[0].x, 5); // the input itself is untouched
  vek_svp_free(sorted);
  vek_svp_free(unsorted);
}

// ---- Properties on random input ------------------------------------------------------------

// For every rule: the output is a valid SVP, and at sample points away from
// the input's edges its winding number is 1 where the rule holds for the
// input's winding number and 0 elsewhere.  check_crossings: whether output
// pieces must not cross (see ExactDegeneracies below).
void check_polygon(const std::vector<Contour> &cs, double size, std::mt19937 &rng, const std::string &what,
                   bool check_crossings = true) {
  VekSvp *in = svp_of_contours(cs);
  for (VekWindRule rule : kRules) {
    VekSvp *out = intersect(in, rule);
    std::string valid = svp_test::svp_check_valid(out, 1e-6, check_crossings);
    EXPECT_EQ(valid, "") << what << " rule " << rule << "\n" << svp_test::contours_to_string(cs);
    std::uniform_real_distribution<double> u(-0.05 * size, 1.05 * size);
    int checked = 0;
    for (int k = 0; k < 400 && checked < 60 && valid.empty(); k++) {
      double x = u(rng), y = u(rng);
      if (svp_test::contours_dist(cs, x, y) < 1e-3 * size) continue;
      checked++;
      int w_in = svp_test::contours_winding(cs, x, y);
      int w_out = svp_test::svp_winding(out, x, y);
      if (w_out != (svp_test::rule_inside(rule, w_in) ? 1 : 0)) {
        ADD_FAILURE() << what << " rule " << rule << " at (" << x << ", " << y << ") input winding " << w_in
                      << " output winding " << w_out << "\n"
                      << svp_test::contours_to_string(cs);
        break;
      }
    }
    vek_svp_free(out);
  }
  vek_svp_free(in);
}

void check_kind(PolyKind kind, int n_seeds, bool check_crossings = true) {
  for (int seed = 0; seed < n_seeds; seed++) {
    std::mt19937 rng(static_cast<unsigned>(seed * 7919 + static_cast<int>(kind)));
    int n = 3 + static_cast<int>(rng() % 14);
    double size = 100;
    std::vector<Contour> cs = svp_test::random_polygon(rng, kind, n, size);
    std::string what = std::string(svp_test::poly_kind_name(kind)) + " seed " + std::to_string(seed);
    check_polygon(cs, size, rng, what, check_crossings);
    if (testing::Test::HasFailure()) return;
  }
}

TEST(SweepProperty, GenericSelfIntersectingPolygons) { check_kind(PolyKind::Random, 200); }
TEST(SweepProperty, IntegerGridPolygonsWithHorizontalEdges) { check_kind(PolyKind::FineGrid, 200); }
TEST(SweepProperty, StarPolygons) { check_kind(PolyKind::Star, 100); }

// Vertices on a 5 x 5 grid and exactly duplicated self-intersecting
// contours (half of them reversed): three or more edges through one point,
// collinear overlaps, edges that double back, zero-width slivers.
TEST(SweepProperty, CoarseGridPolygons) { check_kind(PolyKind::CoarseGrid, 200); }
TEST(SweepProperty, DuplicatedContours) { check_kind(PolyKind::Duplicated, 200); }

// Contours of up to 26 vertices on grids of 3 x 3 to 9 x 9 points: nearly
// every edge overlaps others, many run through points where others start or
// end, and collinear records are cut at crossings that round apart.
TEST(SweepProperty, DenseTinyGrids) {
  for (int grid : {2, 4, 8}) {
    for (int seed = 0; seed < 300; seed++) {
      std::mt19937 rng(static_cast<unsigned>(seed + 1000000 * grid));
      std::uniform_int_distribution<int> g(0, grid);
      std::vector<Contour> cs;
      int n_contours = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < n_contours; k++) {
        Contour c;
        int n = 2 + static_cast<int>(rng() % 25);
        for (int i = 0; i < n; i++) c.push_back({static_cast<double>(g(rng)), static_cast<double>(g(rng))});
        cs.push_back(c);
      }
      check_polygon(cs, grid, rng, "grid " + std::to_string(grid) + " seed " + std::to_string(seed));
    }
  }
}

// Regressions: small cases in which pairwise crossings disagree in the last
// bits, each once wrong in the way its name says.
TEST(SweepDegenerate, CrossingsAboveTheSweepLineNoLongerSendItBack) {
  // Three edges cross near (62.5, 50) at y values 1 and 2 ulps apart; a
  // segment got a point above its start.
  std::mt19937 rng(1);
  check_polygon({{{100, 100},
                  {50, 100},
                  {100, 100},
                  {25, 25},
                  {100, 75},
                  {75, 25},
                  {75, 0},
                  {50, 100},
                  {100, 75},
                  {75, 100},
                  {50, 0},
                  {0, 100}},
                 {{25, 75}, {0, 100}, {0, 50}, {25, 0}, {50, 75}, {0, 0}, {25, 75}, {25, 100}, {0, 100}}},
                100, rng, "three crossings near (62.5, 50)");
}

TEST(SweepDegenerate, CollinearDuplicateCrossingIsTakenAtTheRightX) {
  // Exactly duplicated edges: the crossing of the two collinear copies is
  // their common start far above the line; lifted to the line it must keep
  // the record's x, not the start's.
  std::mt19937 rng(2);
  Contour c = {{91, 89}, {26, 18}, {67, 76}, {56, 80}, {97, 17}};
  check_polygon({c, c}, 100, rng, "duplicated pentagon");
}

TEST(SweepDegenerate, TopsOutOfOrderAlongTheActiveListAreLevelled) {
  // A doubled-back edge and a crossing edge meet at (33.3, 66.7); the cut
  // tops differ by 1e-14 against the order of the records, and the commit
  // took a winding from a neighbour not yet written out.
  std::mt19937 rng(3);
  check_polygon({{{50, 50}, {25, 75}, {50, 50}}, {{100, 50}, {25, 75}, {0, 75}}}, 100, rng, "doubled-back edge");
  check_polygon({{{75, 75}, {25, 75}, {0, 50}}, {{25, 75}, {75, 25}, {0, 100}, {25, 0}}}, 100, rng, "shared vertices");
}

TEST(SweepDegenerate, RecordsSwappedWhenANeighbourEndsAreRetested) {
  // A vertex lies exactly on another edge, twice over; when the record
  // between them ends, the two swap and one then faces an edge it crosses
  // below, which nobody tested.
  std::mt19937 rng(4);
  Contour c = {{75, 62}, {99, 25}, {51, 99}, {34, 17}, {29, 12}, {42, 85}};
  check_polygon({c, c}, 100, rng, "vertex on an edge, duplicated");
}

TEST(SweepDegenerate, SliverCrossedByAnEdgeIsCutThere) {
  // The edge (75, 50)-(0, 75) is there and back again: a zero-width sliver
  // of windings 0 | -1 | 0 that both edges of the other contour cross at
  // (45, 60).  No winding changes there, yet every output piece must end at
  // the crossing.
  std::mt19937 rng(5);
  check_polygon({{{25, 50}, {25, 50}, {75, 75}}, {{75, 50}, {0, 75}, {75, 50}}}, 100, rng, "crossed sliver");
  VekSvp *in = svp_of_contours({{{25, 50}, {25, 50}, {75, 75}}, {{75, 50}, {0, 75}, {75, 50}}});
  VekSvp *out = intersect(in, VEK_WIND_RULE_NONZERO);
  ASSERT_EQ(out->n_segs, 8);
  for (int i = 0; i < out->n_segs; i++) EXPECT_EQ(out->segs[i].n_points, 2);
  vek_svp_free(out);
  vek_svp_free(in);
}

TEST(SweepDegenerate, OutputRunsStraightThroughAVertexWhereTwoEdgesStart) {
  // A passes through (5, 5), where B and C start (their windings cancel).
  // Nothing crosses A there, so its output stays one piece.
  VekSvp *in = make_svp({{1, {{0, 0}, {10, 10}}}, {1, {{5, 5}, {2, 10}}}, {0, {{5, 5}, {8, 10}}}});
  VekSvp *out = intersect(in, VEK_WIND_RULE_NONZERO);
  EXPECT_EQ(svp_test::svp_check_valid(out), "");
  ASSERT_GE(out->n_segs, 1);
  EXPECT_EQ(out->segs[0].points[0].x, 0);
  EXPECT_EQ(out->segs[0].n_points, 2);
  vek_svp_free(out);
  vek_svp_free(in);
}

TEST(SweepDegenerate, DenseGridInputTerminates) {
  // Four 25-vertex contours on a 5 x 5 grid: the sweep, without the guards,
  // went back above its line and cut its records without end.
  std::mt19937 rng(6);
  check_polygon(
      {{{1, 0}, {2, 4}, {2, 3}, {4, 2}, {2, 1}, {1, 2}, {0, 1}, {2, 4}, {3, 2}, {3, 3}, {0, 2}, {1, 2}, {4, 1},
        {0, 1}, {2, 2}, {2, 3}, {0, 4}, {4, 3}, {2, 2}, {3, 3}, {1, 2}, {4, 2}, {3, 0}, {0, 1}, {2, 3}, {1, 2}},
       {{0, 1}, {2, 2}, {0, 2}, {2, 4}, {3, 1}, {1, 4}, {4, 3}, {0, 3}, {0, 0}, {4, 1}, {3, 0}, {0, 3}, {4, 4},
        {0, 4}, {4, 4}, {2, 0}, {4, 0}, {2, 1}, {0, 3}, {0, 3}, {2, 4}, {3, 0}, {4, 1}, {3, 0}, {1, 2}},
       {{1, 2}, {3, 0}, {4, 1}, {3, 0}, {2, 4}, {0, 3}, {0, 3}, {2, 1}, {4, 0}, {2, 0}, {4, 4}, {0, 4}, {4, 4},
        {0, 3}, {3, 0}, {4, 1}, {0, 0}, {0, 3}, {4, 3}, {1, 4}, {3, 1}, {2, 4}, {0, 2}, {2, 2}, {0, 1}},
       {{4, 4}, {3, 0}, {3, 3}, {0, 0}, {3, 3}, {4, 3}, {1, 0}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {3, 2}, {0, 1},
        {1, 3}, {3, 0}, {3, 3}, {2, 0}, {0, 0}, {1, 2}, {3, 4}, {2, 4}, {0, 3}, {2, 1}, {2, 0}, {0, 3}, {0, 0}}},
      4, rng, "dense grid");
}

TEST(SweepDegenerate, RecordPassedByAHorizontalPieceKeepsMovingPastRecordsStartingWithIt) {
  // (0, 0)-(2, 0) runs right over the vertical edges from (0, 0), which
  // start there as well as two diagonals.  The first vertical passed swapped
  // with one diagonal and stopped left of the other, taking its winding.
  std::mt19937 rng(7);
  check_polygon({{{0, 0}, {0, 1}}, {{2, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 0}, {2, 2}}}, 2, rng,
                "vertical passed by a horizontal edge");
  // At (1, 1) a horizontal piece passes two vertical edges; the first swaps
  // with the diagonal (0, 1)-(2, 2) left of it, which then faces the second
  // and was not tested against it: their outputs crossed.
  check_polygon({{{1, 0}, {0, 1}, {2, 1}}, {{0, 1}, {0, 2}, {2, 2}, {0, 1}, {1, 0}, {1, 2}, {1, 0}}}, 2, rng,
                "diagonal moved right by a horizontal edge");
}

TEST(SweepDegenerate, RecordsThroughTheEndOfAHorizontalPieceAreCutThere) {
  // The edge (0, 1)-(1, 1) ends on the doubled diagonal (0, 0)-(2, 2): below
  // it the winding left of the diagonal drops by one, so the diagonal must
  // be cut at (1, 1).  It was not, and kept the winding from above.
  std::mt19937 rng(8);
  check_polygon({{{0, 2}, {0, 1}, {1, 1}, {0, 0}}, {{0, 0}, {2, 2}}}, 2, rng, "horizontal edge ending on a diagonal");
}

TEST(SweepDegenerate, RecordsCutAtOnePointButNotNeighboursAreAllWrittenOut) {
  // (7, 2)-(1, 8), (5, 4)-(1, 8) and (8, 1)-(2, 7) are collinear; (4, 1)-(3, 7)
  // crosses them at (3.2, 5.8), but the three crossings round to two lines
  // 1 ulp apart.  On the first, the records cut at x = 3.2 were split by
  // one cut only on the second; those left of it kept stale windings.
  std::mt19937 rng(9);
  check_polygon({{{0, 1}, {2, 7}, {8, 1}, {2, 1}, {5, 6}, {3, 4}, {3, 7}, {4, 1}},
                 {{4, 6}, {5, 7}, {2, 2}},
                 {{7, 2}, {1, 8}, {5, 4}, {0, 8}, {5, 3}, {7, 3}, {2, 2}, {8, 3}}},
                8, rng, "collinear records crossed at two rounded lines");
}

TEST(SweepDegenerate, RecordsThroughAnEndOnACollinearNeighbourAreCutThere) {
  // (0, 1)-(1, 2) ends on the line x + y = 3, along which four records run
  // (two doubled edges of opposite directions).  The crossing test cut only
  // the neighbour it ended on; the two records beyond it kept the winding
  // from above, although the edge no longer lies left of them.
  std::mt19937 rng(10);
  check_polygon({{{0, 3}, {2, 1}}, {{0, 3}, {3, 0}}, {{0, 1}, {1, 2}, {3, 1}}}, 3, rng,
                "end on four collinear records");
}

TEST(Sweep, HugeCoordinatesNeitherCrashNorHang) {
  // Differences of such coordinates overflow to infinity and their lines to
  // NaN; the sweep must still end and free everything.
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(-1.7e308, 1.7e308);
  for (int k = 0; k < 50; k++) {
    Contour c;
    for (int i = 0; i < 8; i++) c.push_back({u(rng), u(rng)});
    VekSvp *in = svp_of_contours({c});
    VekSvp *out = intersect(in, VEK_WIND_RULE_ODDEVEN);
    vek_svp_free(out);
    vek_svp_free(in);
  }
}

// ---- Generic input keeps its output ----------------------------------------------

// A writer that folds its calls (FNV-1a over the bytes of each call's kind
// and arguments) into one hash.
struct HashWriter {
  VekSvpWriter super;
  uint64_t hash = 1469598103934665603ull;
  int n = 0;

  static HashWriter *of(VekSvpWriter *w) { return reinterpret_cast<HashWriter *>(w); }
  void mix(const void *p, size_t size) {
    const unsigned char *c = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < size; i++) hash = (hash ^ c[i]) * 1099511628211ull;
  }
  static int add_segment(VekSvpWriter *w, int wind_left, int delta_wind, double x, double y) {
    HashWriter *h = of(w);
    int kind = 1;
    h->mix(&kind, 4), h->mix(&wind_left, 4), h->mix(&delta_wind, 4), h->mix(&x, 8), h->mix(&y, 8);
    return h->n++;
  }
  static void add_point(VekSvpWriter *w, int id, double x, double y) {
    int kind = 2;
    of(w)->mix(&kind, 4), of(w)->mix(&id, 4), of(w)->mix(&x, 8), of(w)->mix(&y, 8);
  }
  static void close_segment(VekSvpWriter *w, int id) {
    int kind = 3;
    of(w)->mix(&kind, 4), of(w)->mix(&id, 4);
  }
  HashWriter() : super{add_segment, add_point, close_segment} {}
};

// A random polygon (its kind, seed) and the hash and count of the writer
// calls that the intersector gave it.
struct WriterCase {
  PolyKind kind;
  int seed;
  uint64_t hash;
  int n_segs;
};

// Rebuilds each case's polygon as the hashes were taken (3 to n_max + 2
// vertices, size sizes[seed % n_sizes]) and compares the writer's calls.
void expect_writer_calls(std::span<const WriterCase> cases, int n_max, std::span<const double> sizes) {
  for (const WriterCase &c : cases) {
    std::mt19937 rng(static_cast<unsigned>(c.seed * 31 + static_cast<int>(c.kind)));
    int n = 3 + static_cast<int>(rng() % static_cast<unsigned>(n_max));
    VekSvp *in = svp_of_contours(svp_test::random_polygon(rng, c.kind, n, sizes[c.seed % sizes.size()]));
    HashWriter h;
    vek_svp_intersector(in, &h.super);
    EXPECT_EQ(h.hash, c.hash) << svp_test::poly_kind_name(c.kind) << " seed " << c.seed;
    EXPECT_EQ(h.n, c.n_segs) << svp_test::poly_kind_name(c.kind) << " seed " << c.seed;
    vek_svp_free(in);
  }
}

// Generic polygons within +-1e6 (random vertices, stars; sizes 1 to 1e6)
// give the writer exactly the calls that the intersector made before it
// learnt to scale, merge close y values and bound its work: the hashes were
// taken from that version.
TEST(SweepProperty, GenericInputGivesTheWriterTheSameCallsAsBefore) {
  const WriterCase cases[] = {
      {PolyKind::Random, 0, 0x61574bbba73505d4ull, 342}, {PolyKind::Random, 1, 0x8665bf374f9335f4ull, 278},
      {PolyKind::Random, 2, 0x61d77379888684e6ull, 100}, {PolyKind::Random, 3, 0xb4651786d178df69ull, 1919},
      {PolyKind::Random, 4, 0x94ddf08063ed8cd5ull, 945}, {PolyKind::Random, 5, 0x98ed6130be8b708aull, 64},
      {PolyKind::Random, 6, 0x541e33df740a49e9ull, 178}, {PolyKind::Random, 7, 0xfca91355f07769f4ull, 1761},
      {PolyKind::Random, 8, 0xcb628642eed1354aull, 390}, {PolyKind::Random, 9, 0x8fcf22741fb828cbull, 1841},
      {PolyKind::Star, 0, 0xc38d59cbfbd3a1e6ull, 114},   {PolyKind::Star, 1, 0x65d3525feff5e735ull, 338},
      {PolyKind::Star, 2, 0x2a291d530d736273ull, 282},   {PolyKind::Star, 3, 0xc223abd1ff82dd99ull, 2},
      {PolyKind::Star, 4, 0x115375d000c27920ull, 2202},  {PolyKind::Star, 5, 0x5c9f895a2f847675ull, 47},
      {PolyKind::Star, 6, 0xfb60a066335cd79bull, 1515},  {PolyKind::Star, 7, 0x6b19da2b705dadbdull, 282},
      {PolyKind::Star, 8, 0x3e4374c54b6da85cull, 231},   {PolyKind::Star, 9, 0x6bbe18177416fd21ull, 230},
  };
  const double sizes[] = {1, 100, 1024, 1e6, 8};
  expect_writer_calls(cases, 60, sizes);
  // The 2000-vertex polygon of the benchmarks' kind: 931 309 segments.
  std::mt19937 rng(0);
  VekSvp *in = svp_of_contours(svp_test::random_polygon(rng, PolyKind::Random, 2000, 1024));
  HashWriter h;
  vek_svp_intersector(in, &h.super);
  EXPECT_EQ(h.hash, 0x2216a38abe5785d3ull);
  EXPECT_EQ(h.n, 931309);
  vek_svp_free(in);
}

// The validity check that the tests and fuzz targets rely on finds a
// crossing wherever it lies among many pieces whose y ranges all overlap,
// or among many horizontal pieces on one line, and passes the same pieces
// without it.
TEST(SvpCheckValid, FindsTheOneCrossingAmongLongPieces) {
  std::vector<SegSpec> segs;
  for (int i = 0; i < 3000; i++) segs.push_back({1, {{i * 2.0, 0}, {i * 2.0 + 1, 1000}}});
  VekSvp *clean = make_svp(segs);
  EXPECT_EQ(svp_test::svp_check_valid(clean), "");
  vek_svp_free(clean);
  // Two more pieces crossing each other (and only each other) right of
  // them, and a third touching one of them at its end only.
  segs.push_back({1, {{3001.2, 400}, {3001.8, 600}}});
  segs.push_back({1, {{3001.2, 401}, {3001.5, 450}, {3001.3, 600}}});
  segs.push_back({1, {{3001.5, 450}, {3001.5, 460}}});
  std::sort(segs.begin(), segs.end(), [](const SegSpec &a, const SegSpec &b) {
    return a.pts[0].y < b.pts[0].y || (a.pts[0].y == b.pts[0].y && a.pts[0].x < b.pts[0].x);
  });
  VekSvp *crossed = make_svp(segs);
  std::string err = svp_test::svp_check_valid(crossed);
  EXPECT_NE(err.find("segments 3000 and 3001 cross"), std::string::npos) << err;
  vek_svp_free(crossed);
  // Horizontal pieces of 2000 segments overlapping along one line do not
  // cross each other; a sloped piece through the line crosses them.
  std::vector<SegSpec> flat;
  for (int i = 0; i < 2000; i++) flat.push_back({1, {{0, 5}, {100, 5}, {100, 6}}});
  VekSvp *lines = make_svp(flat);
  EXPECT_EQ(svp_test::svp_check_valid(lines), "");
  vek_svp_free(lines);
  flat.push_back({1, {{50, 7}, {50.5, 8}}});
  flat.insert(flat.begin(), {1, {{49, 4}, {51, 6}}});
  VekSvp *through = make_svp(flat);
  EXPECT_EQ(svp_test::svp_check_valid(through).find("segments 0 and "), 0u) << svp_test::svp_check_valid(through);
  vek_svp_free(through);
}

// Exact degeneracies (grid vertices, shared and collinear edges, duplicated
// contours) give the writer the calls they gave before the active list had
// an index: the search by the index finds the record that a scan of the
// list found even where rounding makes the records at a point disagree, and
// lines whose commit list links walk far keep their output.  The hashes were
// taken from the version that scanned the list.
TEST(SweepProperty, DegenerateInputGivesTheWriterTheSameCallsAsBefore) {
  const WriterCase cases[] = {
      {PolyKind::CoarseGrid, 5, 0x8ee105076a7eb7afull, 2573},
      {PolyKind::CoarseGrid, 6, 0x127918b6b285e828ull, 1409},
      {PolyKind::CoarseGrid, 7, 0x380c16539e24e18cull, 592},
      {PolyKind::CoarseGrid, 41, 0xa12c89a56a7fc29bull, 1067},
      {PolyKind::CoarseGrid, 189, 0x7ab4e20baa22edc7ull, 2566},
      {PolyKind::CoarseGrid, 637, 0xbf41874dd0293928ull, 2257},
      {PolyKind::FineGrid, 3, 0xa9c7385f3e7270b3ull, 7040},
      {PolyKind::FineGrid, 4, 0x7985b2e8a559f791ull, 214},
      {PolyKind::FineGrid, 5, 0x355f46408d4a4b58ull, 15771},
      {PolyKind::FineGrid, 2086, 0xe9d59fa94f234c92ull, 5901},
      {PolyKind::Duplicated, 7, 0x7daac0947f4c73d9ull, 31476},
      {PolyKind::Duplicated, 8, 0x9191f8f13cba2330ull, 37123},
      {PolyKind::Duplicated, 9, 0x836007adbdad3cdaull, 6187},
      {PolyKind::Duplicated, 66, 0xbc576e1a64ee14f0ull, 35395},
  };
  const double sizes[] = {1, 100, 1024, 1e6, 8, 16};
  expect_writer_calls(cases, 200, sizes);
}

// ---- Hostile input: the cases of a hostile caller, each as it was found ------------------

// A path from (code x y) triples, as a caller would hand it over.
struct PathElem {
  int code;
  double x, y;
};
VekVpath *vpath_of(const std::vector<PathElem> &elems) {
  VekVpath *vp = vek_new<VekVpath>(elems.size() + 1);
  for (size_t i = 0; i < elems.size(); i++) vp[i] = {static_cast<VekPathCode>(elems[i].code), elems[i].x, elems[i].y};
  vp[elems.size()] = {VEK_END, 0, 0};
  return vp;
}

// The largest magnitude of a coordinate of the SVP.
double svp_extent(const VekSvp *svp) {
  double m = 0;
  for (int i = 0; i < svp->n_segs; i++)
    for (int j = 0; j < svp->segs[i].n_points; j++)
      m = std::max({m, std::fabs(svp->segs[i].points[j].x), std::fabs(svp->segs[i].points[j].y)});
  return m;
}

// Every output point of a rewound SVP is where as many boundary pieces
// arrive as leave (the boundary is closed).  Pieces are followed with the
// inside on their right: a dir-1 segment from its first point to its last,
// a dir-0 one backwards; ends closer than tol count as one point.
std::string svp_check_closed(const VekSvp *svp, double tol) {
  std::map<std::pair<double, double>, int> balance;
  auto key = [tol](const VekPoint &p) { return std::make_pair(std::round(p.x / tol), std::round(p.y / tol)); };
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    int d = s.dir ? 1 : -1;
    balance[key(s.points[0])] += d;
    balance[key(s.points[s.n_points - 1])] -= d;
  }
  for (const auto &[p, v] : balance)
    if (v != 0)
      return "boundary open at (" + std::to_string(p.first * tol) + ", " + std::to_string(p.second * tol) + ")";
  return "";
}

TEST(SweepHostile, HorizontalRunWithAVertexInItsMiddleCarriesItsWindingAlong) {
  // The top edge (0,0)-(4,0)-(8,0) is one segment of two horizontal pieces.
  // The second piece was handed over with delta_wind 2 (windings -1 | +1, so
  // dropped by every rule) and the cleaned triangle was open at (4, 0).
  VekVpath *vp = vpath_of({{0, 0, 0}, {3, 4, 0}, {3, 8, 0}, {3, 0, 8}, {3, 0, 0}});
  VekSvp *in = vek_svp_from_vpath(vp);
  RecordingWriter rec;
  vek_svp_intersector(in, &rec.super);
  EXPECT_EQ(joined(rec.calls), "seg 0 w0 d-1 0,0; seg 1 w-1 d1 0,0; pt 1 4,0; close 1; seg 2 w-1 d1 4,0; pt 2 8,0; "
                               "close 2; seg 3 w-1 d1 8,0; pt 0 0,8; pt 3 0,8; close 0; close 3; ");
  for (VekWindRule rule : kRules) {
    VekSvp *out = intersect(in, rule);
    EXPECT_EQ(svp_check_closed(out, 1e-9), "") << "rule " << rule;
    vek_svp_free(out);
  }
  vek_svp_free(in);
  std::free(vp);
}

TEST(SweepHostile, HorizontalPieceStartingWhereRecordsEndTakesTheWindingBelowIt) {
  // (32,64)-(64,64) lies inside the fill (windings -2 above, -1 below); the
  // commit started the line at winding 0 because the first run at x = 32
  // held only ended records, and wrote it as a boundary.
  VekVpath *vp = vpath_of(
      {{0, 0, 0}, {3, 96, 0}, {3, 96, 64}, {3, 32, 64}, {3, 32, 32}, {3, 64, 32}, {3, 64, 96}, {3, 0, 96}, {3, 0, 0}});
  VekSvp *in = vek_svp_from_vpath(vp);
  for (VekWindRule rule : kRules) {
    VekSvp *out = intersect(in, rule);
    EXPECT_EQ(svp_test::svp_check_valid(out), "");
    EXPECT_EQ(svp_check_closed(out, 1e-9), "") << "rule " << rule;
    for (int i = 0; i < out->n_segs; i++) {
      const VekSvpSeg &s = out->segs[i];
      bool inner = s.points[0].y == 64 && s.points[s.n_points - 1].y == 64 && s.bbox.x0 >= 32 && s.bbox.x1 <= 64;
      // Inside on both sides under the rules that count -1 and -2 inside.
      if (rule == VEK_WIND_RULE_NONZERO) {
        EXPECT_FALSE(inner) << "segment " << i;
      }
    }
    vek_svp_free(out);
  }
  vek_svp_free(in);
  std::free(vp);
}

// Cases found by hostile testing that hung or gave points going up: the
// crossing of two records fell below the left one's pending break point.
// Each must end with a valid, closed result under every rule.
TEST(SweepHostile, CrossingBelowTheLeftRecordsBreakPointIsTakenAtItsEnd) {
  const std::vector<std::vector<PathElem>> cases = {
      // Hung under all four rules.
      {{0, 0, 0},
       {3, 30, 0.5},
       {3, 1, 18},
       {3, 1653.9375001000001, -1013.9999999},
       {3, 0, 1},
       {3, 1, 0},
       {3, 30, -4.9406564584124654e-324},
       {3, 1, 0},
       {3, 1, 1},
       {3, 30.000000100000001, 12},
       {3, 0.5, -1650}},
      // Points going up under non-zero, odd-even and positive.
      {{0, 0, 0}, {3, 1, 2}, {3, 2, 0}, {3, -1e17, -1}, {3, 1, -1}, {3, -1, 1}, {3, 2, -1}, {3, 2, 1}, {3, 1, 0}},
  };
  for (size_t k = 0; k < cases.size(); k++) {
    VekVpath *vp = vpath_of(cases[k]);
    VekSvp *in = vek_svp_from_vpath(vp);
    double tol = 1e-9 * svp_extent(in);
    for (VekWindRule rule : kRules) {
      VekSvp *out = intersect(in, rule);
      EXPECT_EQ(svp_test::svp_check_valid(out, tol), "") << "case " << k << " rule " << rule;
      vek_svp_free(out);
    }
    vek_svp_free(in);
    std::free(vp);
  }
}

TEST(SweepHostile, EdgeThatRisesByAFewUlpsIsSweptAsHorizontal) {
  // Five-pointed stars made with trigonometry: the edge between the two
  // side points rises by about 1e-14.  The records crossing it could not be
  // cut where they cross, and the result lost a point of the star (non-zero
  // area 7836 instead of 9093, 1701 instead of 1796).  Each must fill as the
  // same star with that edge exactly horizontal.
  struct Case {
    Contour star;
    double y_flat;       // the edge's right end at its left end's y
    double nonzero_area; // of the regular star
  };
  const Case cases[] = {
      {{{100, 15},
        {152.90067270632258, 177.81152949374527},
        {14.404913533436186, 77.188470506254703},
        {185.59508646656383, 77.188470506254717},
        {47.09932729367744, 177.8115294937453}},
       77.188470506254703,
       9092.8},
      {{{50, 10},
        {73.511410091698934, 82.360679774997891},
        {11.957739348193854, 37.639320225002109},
        {88.042260651806146, 37.639320225002102},
        {26.48858990830108, 82.360679774997891}},
       37.639320225002109,
       1796.1},
  };
  for (const Case &c : cases) {
    Contour flat = c.star;
    flat[3].y = c.y_flat;
    VekSvp *in = svp_of_contours({c.star}), *in_flat = svp_of_contours({flat});
    for (VekWindRule rule : kRules) {
      VekSvp *out = intersect(in, rule), *want = intersect(in_flat, rule);
      EXPECT_EQ(svp_test::svp_check_valid(out), "") << "rule " << rule;
      EXPECT_NEAR(oracle_svp_area(out), oracle_svp_area(want), 1e-6) << "rule " << rule;
      if (rule == VEK_WIND_RULE_NONZERO) {
        EXPECT_NEAR(oracle_svp_area(out), c.nonzero_area, 0.1);
      }
      vek_svp_free(out);
      vek_svp_free(want);
    }
    vek_svp_free(in);
    vek_svp_free(in_flat);
  }
}

TEST(SweepHostile, RecordWhoseOldTopHasTheCrossingsXStaysOutOfItsRun) {
  // Found by fuzzing.  (9,2)-(13,6) is cut at (10, 3), where (1,0)-(10,3)
  // ends; lower down (1,0)-(14,8) crosses (10,3)-(10,6) at x = 10, beside it.
  // The commit took it into that crossing's run by its top's x of the
  // earlier line, gave its output a point at (10, 5.54), 2.5 left of where it
  // runs, and the piece crossed (1,0)-(10,3).
  VekVpath *vp =
      vpath_of({{0, 10, 10}, {3, 13, 6}, {3, 9, 2}, {0, 10, 6}, {3, 10, 3}, {3, 1, 0}, {3, 14, 8}, {3, 0, 1}});
  VekSvp *in = vek_svp_from_vpath(vp);
  for (VekWindRule rule : kRules) {
    VekSvp *out = intersect(in, rule);
    EXPECT_EQ(svp_test::svp_check_valid(out), "") << "rule " << rule;
    vek_svp_free(out);
  }
  vek_svp_free(in);
  std::free(vp);
}

TEST(SweepHostile, StrokeOfAHugeWidthEnds) {
  // Round joins and caps of width 2e100 with flatness 1e97 over a small
  // path: the raw outline's pieces cross at angles that made the sweep hang.
  VekVpath *vp = vpath_of(
      {{1, 0, 1}, {3, 0, 0}, {3, 0, -1}, {3, 2, 1}, {3, 1, 1}, {3, 1, 0}, {3, 0.5, 10}, {3, -1, 0}, {3, 0, 1}});
  VekSvp *out = vek_svp_vpath_stroke(vp, VEK_JOIN_ROUND, VEK_CAP_ROUND, 2e100, 0, 1e97);
  EXPECT_GT(out->n_segs, 0);
  EXPECT_EQ(svp_test::svp_check_valid(out, 1e91), "");
  vek_svp_free(out);
  std::free(vp);
  // A width of 1e300: the pieces' lengths overflow dx^2 + dy^2.
  VekVpath *walk = vpath_of({{1, 0, 0}, {3, 10, 3}, {3, -4, 7}});
  out = vek_svp_vpath_stroke(walk, VEK_JOIN_MITER, VEK_CAP_BUTT, 1e300, 4, 0.25);
  EXPECT_GT(out->n_segs, 0);
  EXPECT_EQ(svp_test::svp_check_valid(out, 1e291), "");
  vek_svp_free(out);
  std::free(walk);
}

TEST(SweepHostile, StrokeOfAPathFrom1e308Ends) {
  // Found by fuzzing the stroke: a closed path from (0, -1e308) through a
  // small figure repeated eight times, miter joins with a limit of 0.0625:
  // the sweep put a record in the commit list twice, again and again,
  // without end.
  std::vector<PathElem> path = {{0, 0, -1e308}};
  for (int k = 0; k < 8; k++)
    for (VekPoint p : {VekPoint{0, 100}, VekPoint{0, 122}, VekPoint{122, 1}, VekPoint{0, 1e-5}, VekPoint{32, 32},
                       VekPoint{32, 32}, VekPoint{32, 0}, VekPoint{0, 0}})
      path.push_back({3, p.x, p.y});
  path.push_back({3, 0, -1e308});
  VekVpath *vp = vpath_of(path);
  VekSvp *out = vek_svp_vpath_stroke(vp, VEK_JOIN_MITER, VEK_CAP_BUTT, 0.0625, 0.0625, 0.0625);
  EXPECT_EQ(svp_test::svp_check_valid(out, 1e297), "");
  vek_svp_free(out);
  std::free(vp);
}

TEST(SweepHostile, StrokesFoundByFuzzingEndWithValidOutput) {
  struct Case {
    std::vector<PathElem> path;
    VekStrokeJoin join;
    int cap;
    double width, miter_limit, flatness;
    bool check_crossings; // off for an outline of some 10^5 points (a quadratic check)
  };
  const Case cases[] = {
      // Round joins of width 1e11 around a point at (-1e308, -1.6e58): ran
      // past the fuzzer's time limit.
      {{{1, 0, 1},
        {3, 0, 0},
        {3, -1.64e-27, 94.11328125},
        {3, -3.234375, -51.999999999},
        {3, -1e308, -1.6277644209349456e58},
        {3, -97, 0},
        {3, 0, 0},
        {3, -1, 0},
        {3, 5.4265380580243207e-312, 100}},
       VEK_JOIN_ROUND,
       VEK_CAP_SQUARE,
       1e11,
       1e308,
       14,
       false},
      // Round joins of width 7.8e118 about points within 121 of each other,
      // beside a point at y = -1e300: at the working scale the joins lie on
      // a few lines, one of them some 10^5 horizontal pieces long, and
      // entering each piece's ends in the commit list in place took minutes.
      {{{0, 26, 2147483648},
        {3, -0.0, 1},
        {3, 1, 2.4225123005699812e-266},
        {3, 0, 0},
        {3, 0, 8.3155006499579584e-304},
        {3, 121, 121},
        {3, 121, 121},
        {3, 121, 121},
        {3, 0, 0},
        {3, 121, 121},
        {3, 121, 121},
        {3, 0, 0},
        {3, 0, 0},
        {3, 0, 0},
        {3, 0, -4.9406564584124654e-324},
        {3, 9.2114173137244458e-309, -1.0000000000000001e+300},
        {3, 26, 2147483648}},
       VEK_JOIN_ROUND,
       VEK_CAP_BUTT,
       -7.8084881813198242e+118,
       0,
       0.0625,
       false},
      // Miter joins and a cap value out of range over contours drawn forward
      // and back through repeated points: the sweep put a record in the
      // commit list twice, without end.
      {{{0, 1, 13}, {3, 13, 10}, {3, 10, 4},  {3, 4, 13}, {3, 4, 9},  {3, 9, 3},  {3, 0, 4},  {3, 10, 10},
        {3, 4, 1},  {3, 10, 1},  {3, 15, 11}, {3, 1, 13}, {1, 9, 9},  {3, 9, 9},  {3, 9, 9},  {3, 9, 15},
        {3, 6, 0},  {3, 0, 0},   {3, 1, 0},   {3, 0, 11}, {3, 11, 4}, {3, 0, 13}, {1, 0, 13}, {3, 11, 4},
        {3, 0, 11}, {3, 1, 0},   {3, 0, 0},   {3, 6, 0},  {3, 9, 15}, {3, 9, 9},  {3, 9, 9},  {3, 9, 9}},
       VEK_JOIN_MITER,
       256,
       14,
       123,
       0.0625,
       true},
  };
  for (size_t k = 0; k < sizeof cases / sizeof *cases; k++) {
    const Case &c = cases[k];
    VekVpath *vp = vpath_of(c.path);
    VekSvp *out =
        vek_svp_vpath_stroke(vp, c.join, static_cast<VekStrokeCap>(c.cap), c.width, c.miter_limit, c.flatness);
    EXPECT_GT(out->n_segs, 0) << "case " << k;
    EXPECT_EQ(svp_test::svp_check_valid(out, std::max(1e-6, 1e-9 * svp_extent(out)), c.check_crossings), "")
        << "case " << k;
    vek_svp_free(out);
    std::free(vp);
  }
}

TEST(SweepHostile, PiecesWhoseLengthOverflowsEnd) {
  // dx^2 + dy^2 of (2,-1e308)-(1,1e308) overflows; its line came out as
  // 0 = 0 or NaN, its crossings NaN, and the sweep never ended.
  VekVpath *vp = vpath_of({{0, 2, -1e308}, {3, 1, 1e308}, {0, 0, 0}, {3, -1, -1}, {3, 1, 2}, {3, 0, 0}});
  VekSvp *in = vek_svp_from_vpath(vp);
  for (VekWindRule rule : kRules) {
    VekSvp *out = intersect(in, rule);
    EXPECT_EQ(svp_test::svp_check_valid(out, 1e299), "") << "rule " << rule;
    for (int i = 0; i < out->n_segs; i++)
      for (int j = 0; j < out->segs[i].n_points; j++)
        EXPECT_TRUE(std::isfinite(out->segs[i].points[j].x) && std::isfinite(out->segs[i].points[j].y));
    vek_svp_free(out);
  }
  vek_svp_free(in);
  std::free(vp);
}

TEST(SweepHostile, LargeInputIsSweptAtAScaleAndComesBackExactly) {
  // A generic polygon scaled by 2^40 gives the same writer calls scaled by
  // 2^40 as long as its points lie on the grid of the working scale (here
  // integers times 2^24 inside 2^60), and its areas follow.
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> g(0, 1000);
  Contour small, large;
  for (int i = 0; i < 12; i++) {
    double x = g(rng), y = g(rng);
    small.push_back({x, y});
    large.push_back({std::ldexp(x, 40), std::ldexp(y, 40)});
  }
  VekSvp *in_small = svp_of_contours({small}), *in_large = svp_of_contours({large});
  for (VekWindRule rule : kRules) {
    VekSvp *a = intersect(in_small, rule), *b = intersect(in_large, rule);
    ASSERT_EQ(a->n_segs, b->n_segs);
    EXPECT_EQ(svp_test::svp_check_valid(b, std::ldexp(1e-6, 40)), "");
    EXPECT_NEAR(oracle_svp_area(b), std::ldexp(oracle_svp_area(a), 80), std::ldexp(1e-3, 80));
    vek_svp_free(a);
    vek_svp_free(b);
  }
  vek_svp_free(in_small);
  vek_svp_free(in_large);
}

// Mixed scales in one input, as a hostile caller (or a file) gives them:
// each coordinate is drawn from 1e150-sized, 2^31-sized, 31.999999999-like,
// denormal, huge and small grid values, signs and -0 included.  The sweep
// must end, and the result must be valid and closed under every rule and
// agree with the input's winding numbers at points well away from its edges.
TEST(SweepHostile, MixedScaleInputEndsWithAValidResult) {
  std::mt19937 rng(2024);
  auto coord = [&rng]() -> double {
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<int> kind(0, 8), small(-4, 4);
    double sign = rng() & 1 ? -1.0 : 1.0;
    switch (kind(rng)) {
    case 0:
      return 1e150 * u(rng);
    case 1:
      return sign * std::ldexp(1.0, 31) + small(rng);
    case 2:
      return sign * 31.999999999 + small(rng) * 1e-9;
    case 3:
      return sign * 4.9406564584124654e-324 * small(rng);
    case 4:
      return sign * 1e300 * std::fabs(u(rng));
    case 5:
      return sign * 0.0;
    case 6:
      return 1e17 * small(rng) + small(rng);
    default:
      return small(rng);
    }
  };
  for (int k = 0; k < 400; k++) {
    std::vector<Contour> cs;
    int n_contours = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < n_contours; c++) {
      Contour contour;
      int n = 2 + static_cast<int>(rng() % 10);
      for (int i = 0; i < n; i++) contour.push_back({coord(), coord()});
      cs.push_back(contour);
    }
    VekSvp *in = svp_of_contours(cs);
    double extent = svp_extent(in);
    for (VekWindRule rule : kRules) {
      VekSvp *out = intersect(in, rule);
      std::string valid = svp_test::svp_check_valid(out, std::max(1e-6, 1e-9 * extent));
      EXPECT_EQ(valid, "") << "input " << k << " rule " << rule << "\n" << svp_test::contours_to_string(cs);
      EXPECT_EQ(svp_check_closed(out, std::max(1e-6, 1e-9 * extent)), "") << "input " << k << " rule " << rule << "\n"
                                                                          << svp_test::contours_to_string(cs);
      vek_svp_free(out);
      if (testing::Test::HasFailure()) break;
    }
    vek_svp_free(in);
    if (testing::Test::HasFailure()) return;
  }
}
// A record entering among many coincident records (duplicated contours, or
// an edge drawn back and forth) needs a crossing test for each pair out of
// order; the tests were capped at four times the length of the active list,
// which left records out of place, and output pieces crossed.
TEST(SweepHostile, RecordEnteringAmongCoincidentRecordsIsSortedIntoPlace) {
  // Found by fuzzing: a grid contour three times forward and twice reversed,
  // plus one more forward copy; under non-zero (4,4)-(2.479,9.577) crossed
  // (0,8)-(4,8).  The copies add up to twice the contour's winding, so the
  // region is the contour's own (the path is not closed back to its start,
  // as the fuzzer handed it over, so its boundary is open).
  const std::vector<PathElem> c = {{0, 10, 8},  {3, 8, 8},   {3, 8, 8}, {3, 8, 8},   {3, 1, 10},
                                   {3, 10, 14}, {3, 11, 15}, {3, 0, 8}, {3, 8, 0},   {3, 0, 8},
                                   {3, 8, 8},   {3, 0, 0},   {3, 0, 0}, {3, 15, 15}, {3, 4, 15}};
  std::vector<PathElem> rev(c.rbegin(), c.rend());
  for (PathElem &e : rev) e.code = 3;
  rev[0].code = 0;
  std::vector<PathElem> all;
  const std::vector<PathElem> *parts[] = {&c, &c, &rev, &c, &rev, &c};
  for (const std::vector<PathElem> *part : parts) all.insert(all.end(), part->begin(), part->end());
  VekVpath *vp_one = vpath_of(c), *vp_all = vpath_of(all);
  VekSvp *one = vek_svp_from_vpath(vp_one), *many = vek_svp_from_vpath(vp_all);
  VekSvp *want = intersect(one, VEK_WIND_RULE_NONZERO), *got = intersect(many, VEK_WIND_RULE_NONZERO);
  EXPECT_EQ(svp_test::svp_check_valid(got, 1e-9), "");
  EXPECT_NEAR(oracle_svp_area(got), oracle_svp_area(want), 1e-9);
  for (VekSvp *s : {one, many, want, got}) vek_svp_free(s);
  std::free(vp_one);
  std::free(vp_all);

  // An edge drawn back and forth five times (a zero-width sliver of ten
  // coincident records) beside a self-intersecting contour whose edges cross
  // it: in the union, (9.0786,7.3902)-(0,27) crossed (2.9732,12.3856)-(7.5,
  // 23.25) by more than 3 units.  The sliver adds nothing, however often it
  // is drawn.
  const std::vector<PathElem> b = {{0, 5.250001, 8.750001},
                                   {3, 8.7499999, -1e-6},
                                   {3, 22.500000001, -19.75},
                                   {3, 0, 5.250001},
                                   {3, 7.500000000001, 23.250000000001},
                                   {3, 0.5, 10},
                                   {3, 10.74999, 0},
                                   {3, 0, 0},
                                   {3, 0, 26.9999999},
                                   {3, 12.4999999, 0},
                                   {3, 5.250001, 8.750001}};
  VekVpath *vp_b = vpath_of(b);
  VekSvp *sb = vek_svp_from_vpath(vp_b);
  double area_once = 0;
  for (int n : {1, 5}) {
    std::vector<PathElem> a;
    for (int k = 0; k < n; k++) a.insert(a.end(), {{0, 12, 5}, {3, 1, 14}, {3, 12, 5}});
    VekVpath *vp_a = vpath_of(a);
    VekSvp *sa = vek_svp_from_vpath(vp_a);
    VekSvp *u = vek_svp_union(sa, sb);
    EXPECT_EQ(svp_test::svp_check_valid(u, 1e-9), "") << n << " times";
    EXPECT_EQ(svp_check_closed(u, 1e-9), "") << n << " times";
    if (n == 1) area_once = oracle_svp_area(u);
    EXPECT_NEAR(oracle_svp_area(u), area_once, 1e-9) << n << " times";
    vek_svp_free(u);
    vek_svp_free(sa);
    std::free(vp_a);
  }
  vek_svp_free(sb);
  std::free(vp_b);
}
} // namespace
