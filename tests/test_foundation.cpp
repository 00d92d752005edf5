// Core records, diagnostics, version, affine matrices, rectangles and
// polyline basics.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "layout_items.h"
#include "libvek.h"
#include "vek_misc_private.h"

extern "C" size_t vek_test_c_layout(size_t *out, size_t max);

TEST(Layout, CAndCxxAgree) {
  std::vector<size_t> cxx;
#define X(e) cxx.push_back(e);
  VEK_LAYOUT_ITEMS(X)
#undef X
  std::vector<size_t> c(cxx.size() + 1);
  ASSERT_EQ(vek_test_c_layout(c.data(), c.size()), cxx.size());
  c.resize(cxx.size());
  EXPECT_EQ(c, cxx);
}

// ---- Diagnostics and version -------------------------------------------------

TEST(Diagnostics, WarnAndDprintWriteExactlyTheFormattedText) {
  testing::internal::CaptureStderr();
  vek_warn("vek_render_new: depth = %d, exceeds %d max\n", 17, 16);
  vek_dprint("x=%g", 0.5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vek_render_new: depth = 17, exceeds 16 max\nx=0.5");
}

TEST(DiagnosticsDeathTest, DieWritesItsMessageAndExitsWithStatusOne) {
  EXPECT_EXIT(vek_die("Unknown wind rule %d\n", 7), testing::ExitedWithCode(1), "^Unknown wind rule 7\n$");
}

TEST(Version, ConstantsAndStringAgree) {
  EXPECT_EQ(libvek_major_version, 2);
  EXPECT_EQ(libvek_minor_version, 3);
  EXPECT_EQ(libvek_micro_version, 17);
  std::string joined = std::to_string(libvek_major_version) + "." + std::to_string(libvek_minor_version) + "." +
                       std::to_string(libvek_micro_version);
  EXPECT_STREQ(libvek_version, joined.c_str());
  EXPECT_STREQ(libvek_version, LIBVEK_VERSION);
  libvek_preinit();
  libvek_postinit();
}

TEST(Private, DoubleToIntSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(vek_double_to_int(1e300), INT_MAX);
  EXPECT_EQ(vek_double_to_int(-1e300), INT_MIN);
  EXPECT_EQ(vek_double_to_int(INFINITY), INT_MAX);
  EXPECT_EQ(vek_double_to_int(-INFINITY), INT_MIN);
  EXPECT_EQ(vek_double_to_int(NAN), 0);
  EXPECT_EQ(vek_double_to_int(-2.75), -2);
  EXPECT_EQ(vek_floor_to_int(-2.25), -3);
  EXPECT_EQ(vek_ceil_to_int(2.25), 3);
  EXPECT_EQ(vek_double_to_int(2147483646.5), 2147483646);
}

// ---- Affine matrices ---------------------------------------------------------

namespace {

std::string matrix_text(const double m[6]) {
  char buf[128];
  std::memset(buf, 'X', sizeof buf);
  vek_affine_to_string(buf, m);
  return buf;
}

// The text of a matrix whose only non-identity element is m4 = x (so that the
// text is "x 0 translate"): shows how vek_ftoa writes x.
std::string number_text(double x) {
  double m[6] = {1, 0, 0, 1, x, 0};
  std::string s = matrix_text(m);
  return s.substr(0, s.find(' '));
}

struct NumberCase {
  double x;
  const char *text;
};

} // namespace

TEST(Affine, NumberTexts) {
  const NumberCase cases[] = {
      {1, "1"},
      {-0.5, "-0.5"},
      {1e-6, "0.000001"},
      {1.0 / 3, "0.333333"},
      {12.5, "12.5"},
      {1e5 + 0.4, "100000"},
      {13 - 1e-6, "12.9999"}, // rounds up to a whole unit: nines, not a carry
      {13 - 1e-7, "13"},
      {1000000, "1e+06"},
      {-1.7976931348623157e308, "-1.79769e+308"},
      {123.456789, "123.457"},
      {-99999.96, "-99999.9"},
  };
  for (const NumberCase &c : cases) EXPECT_EQ(number_text(c.x), c.text) << "x = " << c.x;

  // Numbers below 5e-7 in magnitude are written "0"; test them through the
  // scale form, where a tiny translation does not count as one.
  double tiny[6] = {2, 0, 0, 4e-7, 0, 0};
  EXPECT_EQ(matrix_text(tiny), "2 0 scale");
  double tiny_neg[6] = {-4e-7, 0, 0, 3, 0, 0};
  EXPECT_EQ(matrix_text(tiny_neg), "0 3 scale");
}

TEST(Affine, MatrixTexts) {
  double m[6];
  vek_affine_identity(m);
  EXPECT_EQ(matrix_text(m), "");
  vek_affine_scale(m, 2, 3);
  EXPECT_EQ(matrix_text(m), "2 3 scale");
  vek_affine_rotate(m, 30);
  EXPECT_EQ(matrix_text(m), "30 rotate");
  vek_affine_rotate(m, 90);
  EXPECT_EQ(matrix_text(m), "90 rotate");
  vek_affine_rotate(m, 180);
  EXPECT_EQ(matrix_text(m), "-1 -1 scale");
  vek_affine_translate(m, 10, 20);
  EXPECT_EQ(matrix_text(m), "10 20 translate");
  vek_affine_shear(m, 26.56505117707799); // tan = 0.5
  EXPECT_EQ(matrix_text(m), "[ 1 0 0.5 1 0 0 ] concat");
  double scaled_translated[6] = {2, 0, 0, 2, 1, 1};
  EXPECT_EQ(matrix_text(scaled_translated), "[ 2 0 0 2 1 1 ] concat");

  // The longest text: six numbers of 13 characters each.
  double huge[6];
  for (double &e : huge) e = -1.7976931348623157e308;
  std::string longest = matrix_text(huge);
  EXPECT_EQ(longest.size(), 94u);
  EXPECT_EQ(longest.substr(0, 16), "[ -1.79769e+308 ");
}

TEST(Affine, ConstructorsAndPredicates) {
  double m[6];
  vek_affine_rotate(m, 30);
  EXPECT_DOUBLE_EQ(m[0], std::cos(M_PI / 6));
  EXPECT_DOUBLE_EQ(m[1], 0.5);
  EXPECT_DOUBLE_EQ(m[2], -0.5);
  EXPECT_TRUE(std::signbit(m[2]));
  double r90[6], r45[6];
  vek_affine_rotate(r90, 90);
  vek_affine_rotate(r45, 45);
  EXPECT_EQ(vek_affine_rectilinear(r90), 1);
  EXPECT_EQ(vek_affine_rectilinear(r45), 0);
  double s[6];
  vek_affine_scale(s, 2, 8);
  EXPECT_DOUBLE_EQ(vek_affine_expansion(s), 4);
  double s2[6] = {2, 0, 0, 8 + 5e-7, 0, 0};
  EXPECT_EQ(vek_affine_equal(s, s2), 1);
  s2[3] = 8 + 2e-6;
  EXPECT_EQ(vek_affine_equal(s, s2), 0);
}

TEST(Affine, FlipChangesSignBitsOnly) {
  double id[6], f[6];
  vek_affine_identity(id);
  vek_affine_flip(f, id, 1, 0);
  const double expect[6] = {-1, -0.0, 0, 1, -0.0, 0};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(f[i], expect[i]) << i;
    EXPECT_EQ(std::signbit(f[i]), std::signbit(expect[i])) << i;
  }
  double m[6] = {1, 2, 3, 4, 5, 6};
  vek_affine_flip(m, m, 1, 1); // in place
  const double both[6] = {-1, -2, -3, -4, -5, -6};
  for (int i = 0; i < 6; i++) EXPECT_EQ(m[i], both[i]);
}

TEST(Affine, AlgebraAgainstPointMapping) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int iter = 0; iter < 500; iter++) {
    double a[6], b[6], inv[6], prod[6];
    for (int i = 0; i < 6; i++) {
      a[i] = u(rng);
      b[i] = u(rng);
    }
    if (std::fabs(a[0] * a[3] - a[1] * a[2]) < 0.5) continue; // keep it well conditioned
    VekPoint p = {u(rng), u(rng)}, q, r, s;

    // Inverse maps back.
    vek_affine_invert(inv, a);
    vek_affine_point(&q, &p, a);
    vek_affine_point(&r, &q, inv);
    EXPECT_NEAR(r.x, p.x, 1e-9) << "iteration " << iter;
    EXPECT_NEAR(r.y, p.y, 1e-9) << "iteration " << iter;

    // The product maps by a, then by b; also when dst aliases a source.
    vek_affine_multiply(prod, a, b);
    vek_affine_point(&q, &p, a);
    vek_affine_point(&r, &q, b);
    vek_affine_point(&s, &p, prod);
    EXPECT_NEAR(s.x, r.x, 1e-9);
    EXPECT_NEAR(s.y, r.y, 1e-9);
    double a2[6], b2[6];
    std::memcpy(a2, a, sizeof a);
    std::memcpy(b2, b, sizeof b);
    vek_affine_multiply(a2, a2, b);
    vek_affine_multiply(b2, a, b2);
    for (int i = 0; i < 6; i++) {
      EXPECT_EQ(a2[i], prod[i]);
      EXPECT_EQ(b2[i], prod[i]);
    }

    // A point mapped in place.
    q = p;
    vek_affine_point(&q, &q, a);
    vek_affine_point(&r, &p, a);
    EXPECT_EQ(q.x, r.x);
    EXPECT_EQ(q.y, r.y);
  }
}

// ---- Rectangles --------------------------------------------------------------

TEST(Rect, UnionIntersectEmpty) {
  VekIRect r;
  VekIRect empty = {5, 5, 5, 9}, small = {0, 0, 2, 2};
  vek_irect_union(&r, &empty, &small);
  EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 2, 2}));
  vek_irect_union(&r, &small, &empty);
  EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 2, 2}));
  VekIRect e2 = {7, 7, 3, 8};
  vek_irect_union(&r, &empty, &e2); // both empty: a copy of the second
  EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{7, 7, 3, 8}));
  VekIRect a = {0, 0, 10, 10}, b = {20, 0, 30, 10}, c = {5, -5, 15, 5};
  vek_irect_intersect(&r, &a, &b);
  EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{20, 0, 10, 10}));
  EXPECT_EQ(vek_irect_empty(&r), 1);
  vek_irect_union(&r, &a, &c);
  EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, -5, 15, 10}));
  vek_irect_intersect(&a, &a, &c); // dest aliases a source
  EXPECT_EQ((std::vector<int>{a.x0, a.y0, a.x1, a.y1}), (std::vector<int>{5, 0, 10, 5}));
  VekIRect line = {3, 0, 3, 10};
  EXPECT_EQ(vek_irect_empty(&line), 1);

  VekDRect d1 = {0, 0, 1, 1}, d2 = {0.5, 0.5, 2, 3}, d, dline = {1, 0, 1, 5};
  vek_drect_union(&d, &d1, &d2);
  EXPECT_EQ((std::vector<double>{d.x0, d.y0, d.x1, d.y1}), (std::vector<double>{0, 0, 2, 3}));
  vek_drect_union(&d, &dline, &d2);
  EXPECT_EQ((std::vector<double>{d.x0, d.y0, d.x1, d.y1}), (std::vector<double>{0.5, 0.5, 2, 3}));
  vek_drect_intersect(&d, &d1, &d2);
  EXPECT_EQ((std::vector<double>{d.x0, d.y0, d.x1, d.y1}), (std::vector<double>{0.5, 0.5, 1, 1}));
  EXPECT_EQ(vek_drect_empty(&dline), 1);
  VekDRect dnan = {NAN, 0, 1, 1};
  EXPECT_EQ(vek_drect_empty(&dnan), 0); // ordered comparisons
  vek_drect_copy(&d, &d1);
  EXPECT_EQ(d.x1, 1);
  vek_irect_copy(&r, &small);
  EXPECT_EQ(r.x1, 2);
}

TEST(Rect, PixelSnapping) {
  struct Case {
    VekDRect in;
    VekIRect out;
  } cases[] = {
      {{0.5, 0.5, 1.5, 1.5}, {0, 0, 2, 2}},
      {{1, 1, 2, 2}, {1, 1, 2, 2}},
      {{-0.5, -1.5, -0.25, 0}, {-1, -2, 0, 0}},
      {{-1e300, NAN, 1e300, INFINITY}, {INT_MIN, 0, INT_MAX, INT_MAX}}, // saturated, no overflow
  };
  for (const Case &c : cases) {
    VekIRect r;
    vek_drect_to_irect(&r, &c.in);
    EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{c.out.x0, c.out.y0, c.out.x1, c.out.y1}))
        << c.in.x0 << " " << c.in.y0 << " " << c.in.x1 << " " << c.in.y1;
  }
}

TEST(Rect, AffineTransformOfUnitSquare) {
  double rot[6];
  vek_affine_rotate(rot, 90);
  VekDRect d = {0, 0, 1, 1};
  vek_drect_affine_transform(&d, &d, rot); // in place
  EXPECT_NEAR(d.x0, -1, 1e-12);
  EXPECT_NEAR(d.y0, 0, 1e-12);
  EXPECT_NEAR(d.x1, 0, 1e-12);
  EXPECT_NEAR(d.y1, 1, 1e-12);
  double shear[6] = {1, 0, 1, 1, 10, 0};
  VekDRect s = {0, 0, 2, 3}, t;
  vek_drect_affine_transform(&t, &s, shear);
  EXPECT_EQ((std::vector<double>{t.x0, t.y0, t.x1, t.y1}), (std::vector<double>{10, 0, 15, 3}));
}

// ---- Polylines ---------------------------------------------------------------

TEST(Vpath, AddPointGrowsByDoubling) {
  VekVpath *path = nullptr;
  int n = 0, cap = 0;
  std::vector<int> caps;
  for (int i = 0; i < 8; i++) {
    vek_vpath_add_point(&path, &n, &cap, i ? VEK_LINETO : VEK_MOVETO, i, -i);
    caps.push_back(cap);
  }
  EXPECT_EQ(caps, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8}));
  EXPECT_EQ(n, 8);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(path[i].code, i ? VEK_LINETO : VEK_MOVETO);
    EXPECT_EQ(path[i].x, i);
    EXPECT_EQ(path[i].y, -i);
  }
  // A preallocated start doubles from its own capacity.
  VekVpath *pre = static_cast<VekVpath *>(std::malloc(3 * sizeof(VekVpath)));
  int n2 = 3, cap2 = 3;
  vek_vpath_add_point(&pre, &n2, &cap2, VEK_END, 0, 0);
  EXPECT_EQ(cap2, 6);
  EXPECT_EQ(pre[3].code, VEK_END);
  std::free(pre);
  std::free(path);
}

// Twice the signed area of a closed polyline, in screen orientation (y down):
// positive for a counter-clockwise traversal on screen.
static double shoelace2(const VekVpath *p) {
  double s = 0;
  for (int i = 0; p[i + 1].code == VEK_LINETO; i++) s += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
  return -s;
}

TEST(Vpath, CircleIsClosedAndCounterClockwise) {
  VekVpath *c = vek_vpath_new_circle(0, 0, 1);
  EXPECT_EQ(c[0].code, VEK_MOVETO);
  EXPECT_EQ(c[0].x, 1);
  EXPECT_EQ(c[0].y, 0);
  EXPECT_NEAR(c[32].x, 0, 1e-15);
  EXPECT_NEAR(c[32].y, -1, 1e-15);
  EXPECT_EQ(c[128].code, VEK_LINETO);
  EXPECT_EQ(c[128].x, c[0].x); // exactly closed
  EXPECT_EQ(c[128].y, c[0].y);
  EXPECT_EQ(c[129].code, VEK_END);
  for (int i = 1; i <= 128; i++) {
    EXPECT_EQ(c[i].code, VEK_LINETO);
    EXPECT_NEAR(std::hypot(c[i].x, c[i].y), 1, 1e-15);
  }
  // Area of the regular 128-gon, positive orientation.
  EXPECT_NEAR(shoelace2(c) / 2, 64 * std::sin(2 * M_PI / 128), 1e-12);
  std::free(c);

  VekVpath *dot = vek_vpath_new_circle(3, 4, 0);
  for (int i = 0; i <= 128; i++) {
    EXPECT_EQ(dot[i].x, 3);
    EXPECT_EQ(dot[i].y, 4);
  }
  std::free(dot);
}

TEST(Vpath, TransformAndBoundingBoxes) {
  const VekVpath tri[] = {
      {VEK_MOVETO, 0.2, 0.7}, {VEK_LINETO, 2.5, 1.0}, {VEK_LINETO, 1, -0.5}, {VEK_LINETO, 0.2, 0.7}, {VEK_END, 0, 0}};
  VekDRect d;
  VekIRect r;
  vek_vpath_bbox_drect(tri, &d);
  EXPECT_EQ((std::vector<double>{d.x0, d.y0, d.x1, d.y1}), (std::vector<double>{0.2, -0.5, 2.5, 1.0}));
  const VekVpath two[] = {{VEK_MOVETO_OPEN, 0.2, 0.7}, {VEK_LINETO, 2.5, 1.0}, {VEK_END, 0, 0}};
  vek_vpath_bbox_irect(two, &r);
  EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 3, 1}));
  const VekVpath empty[] = {{VEK_END, 9, 9}};
  vek_vpath_bbox_drect(empty, &d);
  EXPECT_EQ((std::vector<double>{d.x0, d.y0, d.x1, d.y1}), (std::vector<double>{0, 0, 0, 0}));
  vek_vpath_bbox_irect(empty, &r);
  EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 0, 0}));
  const VekVpath single[] = {{VEK_MOVETO, 3, 4}, {VEK_END, 0, 0}};
  vek_vpath_bbox_drect(single, &d);
  EXPECT_EQ((std::vector<double>{d.x0, d.y0, d.x1, d.y1}), (std::vector<double>{3, 4, 3, 4}));

  double m[6] = {2, 0, 1, 3, 10, 20};
  VekVpath *t = vek_vpath_affine_transform(tri, m);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(t[i].code, tri[i].code);
    EXPECT_DOUBLE_EQ(t[i].x, 2 * tri[i].x + tri[i].y + 10);
    EXPECT_DOUBLE_EQ(t[i].y, 3 * tri[i].y + 20);
  }
  EXPECT_EQ(t[4].code, VEK_END);
  std::free(t);
}

// Counts generator draws through the process generator: restarting the
// generator from a seed and comparing the next value shows how many draws a
// call consumed.
static int draws_consumed(const VekVpath *path) {
  std::srand(77);
  VekVpath *p = vek_vpath_perturb(path);
  std::free(p);
  int next = std::rand();
  std::srand(77);
  for (int k = 0; k < 1000; k++)
    if (std::rand() == next) return k;
  return -1;
}

TEST(Vpath, PerturbKeepsClosedSubpathsClosed) {
  const VekVpath path[] = {{VEK_MOVETO, 0, 0},       {VEK_LINETO, 10, 0},  {VEK_LINETO, 10, 10}, {VEK_LINETO, 0, 0},
                           {VEK_MOVETO_OPEN, 20, 0}, {VEK_LINETO, 30, 5},  {VEK_LINETO, 20, 0},  {VEK_MOVETO, 40, 40},
                           {VEK_LINETO, 50, 40},     {VEK_LINETO, 40, 40}, {VEK_END, 0, 0}};
  std::srand(5);
  for (int iter = 0; iter < 50; iter++) {
    VekVpath *p = vek_vpath_perturb(path);
    for (int i = 0; i < 10; i++) {
      EXPECT_EQ(p[i].code, path[i].code);
      EXPECT_LE(std::fabs(p[i].x - path[i].x), 0.001 + 1e-12);
      EXPECT_LE(std::fabs(p[i].y - path[i].y), 0.001 + 1e-12);
    }
    EXPECT_EQ(p[10].code, VEK_END);
    // Closed subpaths end exactly on their perturbed start.
    EXPECT_EQ(p[3].x, p[0].x);
    EXPECT_EQ(p[3].y, p[0].y);
    EXPECT_EQ(p[9].x, p[7].x);
    EXPECT_EQ(p[9].y, p[7].y);
    // The open one's end moves on its own.
    EXPECT_FALSE(p[6].x == p[4].x && p[6].y == p[4].y);
    std::free(p);
  }
  // Two draws per element; none for the empty path.
  EXPECT_EQ(draws_consumed(path), 20);
  const VekVpath empty[] = {{VEK_END, 0, 0}};
  EXPECT_EQ(draws_consumed(empty), 0);
}

// ---- SVP construction --------------------------------------------------------

namespace {

struct SegView {
  int dir;
  std::vector<std::pair<double, double>> pts;
  bool operator==(const SegView &o) const { return dir == o.dir && pts == o.pts; }
};

std::vector<SegView> view(const VekSvp *svp) {
  std::vector<SegView> v;
  for (int i = 0; i < svp->n_segs; i++) {
    SegView s{svp->segs[i].dir, {}};
    for (int j = 0; j < svp->segs[i].n_points; j++)
      s.pts.emplace_back(svp->segs[i].points[j].x, svp->segs[i].points[j].y);
    v.push_back(s);
  }
  return v;
}

} // namespace

TEST(SvpFromVpath, SquareGivesTwoSortedSegments) {
  const VekVpath sq[] = {{VEK_MOVETO, 0, 0},  {VEK_LINETO, 0, 10}, {VEK_LINETO, 10, 10},
                         {VEK_LINETO, 10, 0}, {VEK_LINETO, 0, 0},  {VEK_END, 0, 0}};
  VekSvp *svp = vek_svp_from_vpath(sq);
  std::vector<SegView> expect = {{1, {{0, 0}, {0, 10}, {10, 10}}}, {0, {{0, 0}, {10, 0}, {10, 10}}}};
  EXPECT_EQ(view(svp), expect);
  for (int i = 0; i < svp->n_segs; i++) {
    const VekDRect &b = svp->segs[i].bbox;
    EXPECT_EQ((std::vector<double>{b.x0, b.y0, b.x1, b.y1}), (std::vector<double>{0, 0, 10, 10}));
  }
  vek_svp_free(svp);
}

TEST(SvpFromVpath, ChainsSplitAtTurnsAndRepeatedPoints) {
  // Triangle with a horizontal top edge run left to right: the downward
  // segment begins with that edge.
  const VekVpath tri[] = {
      {VEK_MOVETO, 0, 0}, {VEK_LINETO, 10, 0}, {VEK_LINETO, 5, 8}, {VEK_LINETO, 0, 0}, {VEK_END, 0, 0}};
  VekSvp *svp = vek_svp_from_vpath(tri);
  std::vector<SegView> expect = {{0, {{0, 0}, {5, 8}}}, {1, {{0, 0}, {10, 0}, {5, 8}}}};
  EXPECT_EQ(view(svp), expect);
  vek_svp_free(svp);

  // A moveto followed by another moveto leaves nothing; a repeated point in a
  // downward chain counts as upward and leaves a two-point segment behind.
  const VekVpath rep[] = {{VEK_MOVETO, 5, 5}, {VEK_MOVETO, 0, 0}, {VEK_LINETO, 0, 4},
                          {VEK_LINETO, 0, 4}, {VEK_LINETO, 0, 9}, {VEK_END, 0, 0}};
  svp = vek_svp_from_vpath(rep);
  expect = {{1, {{0, 0}, {0, 4}}}, {0, {{0, 4}, {0, 4}}}, {1, {{0, 4}, {0, 9}}}};
  std::vector<SegView> got = view(svp);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], expect[0]);
  // The two segments starting at (0, 4) have collinear first pieces: their
  // relative order is the sort's.
  EXPECT_TRUE((got[1] == expect[1] && got[2] == expect[2]) || (got[1] == expect[2] && got[2] == expect[1]));
  vek_svp_free(svp);

  const VekVpath empty[] = {{VEK_END, 0, 0}};
  svp = vek_svp_from_vpath(empty);
  EXPECT_EQ(svp->n_segs, 0);
  vek_svp_free(svp);
  const VekVpath lone[] = {{VEK_LINETO, 3, 3}, {VEK_MOVETO, 1, 1}, {VEK_MOVETO_OPEN, 2, 2}, {VEK_END, 0, 0}};
  svp = vek_svp_from_vpath(lone);
  EXPECT_EQ(svp->n_segs, 0);
  vek_svp_free(svp);
}

TEST(SvpFromVpath, RandomPolygonsGiveMonotoneSortedSegments) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> coord(0, 6); // a coarse grid forces ties
  for (int iter = 0; iter < 300; iter++) {
    std::vector<VekVpath> path;
    int n = 3 + iter % 9;
    for (int i = 0; i < n; i++) path.push_back({i ? VEK_LINETO : VEK_MOVETO, double(coord(rng)), double(coord(rng))});
    path.push_back({VEK_LINETO, path[0].x, path[0].y});
    path.push_back({VEK_END, 0, 0});
    VekSvp *svp = vek_svp_from_vpath(path.data());
    // The signed winding sum along a far-left ray is 0 for a closed path, and
    // every edge of the path appears exactly once.
    int n_edges = 0;
    for (int i = 0; i < svp->n_segs; i++) {
      const VekSvpSeg &s = svp->segs[i];
      ASSERT_GE(s.n_points, 2) << "iteration " << iter;
      n_edges += s.n_points - 1;
      double x_min = s.points[0].x, x_max = s.points[0].x;
      for (int j = 1; j < s.n_points; j++) {
        bool rising = s.points[j].y > s.points[j - 1].y ||
                      (s.points[j].y == s.points[j - 1].y && s.points[j].x >= s.points[j - 1].x);
        EXPECT_TRUE(rising) << "iteration " << iter << " segment " << i;
        x_min = std::min(x_min, s.points[j].x);
        x_max = std::max(x_max, s.points[j].x);
      }
      EXPECT_EQ(s.bbox.x0, x_min);
      EXPECT_EQ(s.bbox.x1, x_max);
      EXPECT_EQ(s.bbox.y0, s.points[0].y);
      EXPECT_EQ(s.bbox.y1, s.points[s.n_points - 1].y);
      if (i > 0) {
        const VekPoint &p = svp->segs[i - 1].points[0], &q = s.points[0];
        EXPECT_TRUE(p.y < q.y || (p.y == q.y && p.x <= q.x))
            << "iteration " << iter << ": segments " << i - 1 << " and " << i << " out of order";
      }
    }
    EXPECT_EQ(n_edges, n) << "iteration " << iter;
    vek_svp_free(svp);
  }
}

TEST(Svp, SegCompareAndAddSegment) {
  VekPoint left[2] = {{0, 0}, {-1, 1}}, right[2] = {{0, 0}, {1, 1}};
  VekSvpSeg a = {2, 1, {-1, 0, 0, 1}, left}, b = {2, 1, {0, 0, 1, 1}, right};
  EXPECT_EQ(vek_svp_seg_compare(&a, &b), -1);
  EXPECT_EQ(vek_svp_seg_compare(&b, &a), 1);

  int cap = 1;
  int *pcaps = static_cast<int *>(std::malloc(sizeof(int)));
  VekSvp *svp = vek_svp_new(cap);
  VekPoint *pts = static_cast<VekPoint *>(std::malloc(3 * sizeof(VekPoint)));
  pts[0] = {2, 0};
  pts[1] = {-1, 4};
  pts[2] = {5, 7};
  EXPECT_EQ(vek_svp_add_segment(&svp, &cap, &pcaps, 3, 1, pts, nullptr), 0);
  EXPECT_EQ(svp->segs[0].bbox.x0, -1);
  EXPECT_EQ(svp->segs[0].bbox.x1, 5);
  EXPECT_EQ(svp->segs[0].bbox.y0, 0);
  EXPECT_EQ(svp->segs[0].bbox.y1, 7);
  VekDRect box = {1, 2, 3, 4};
  EXPECT_EQ(vek_svp_add_segment(&svp, &cap, &pcaps, 0, 0, nullptr, &box), 1);
  EXPECT_EQ(cap, 2);
  EXPECT_EQ(svp->segs[1].bbox.y1, 4);
  EXPECT_EQ(vek_svp_add_segment(&svp, &cap, &pcaps, 0, 0, nullptr, nullptr), 2); // bbox left unset
  EXPECT_EQ(cap, 4);
  pcaps[3] = 1; // the int array grew with the segments
  EXPECT_EQ(svp->n_segs, 3);
  std::free(pcaps);
  vek_svp_free(svp);

  // A zero capacity grows like an empty start: 1, 2, 4, with the int array.
  cap = 0;
  pcaps = nullptr;
  svp = vek_svp_new(0);
  std::vector<int> caps;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(vek_svp_add_segment(&svp, &cap, &pcaps, 0, 0, nullptr, &box), i);
    caps.push_back(cap);
    pcaps[i] = i;
  }
  EXPECT_EQ(caps, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(svp->segs[2].bbox.x1, 3);
  std::free(pcaps);
  vek_svp_free(svp);
}

// ---- Enumeration values outside their enumerators ----------------------------
//
// A C caller may store any int in an enumeration of the interface.  In C++ an
// enumeration without a fixed underlying type holds only the values its
// enumerators span, so loading any other one was undefined (the sanitizer
// build stopped at "load of value 1, which is not a valid value for type
// 'VekPixFormat'" in vek_rgb_pixbuf_affine).  Every entry point taking one is
// called with values that name no enumerator; the sanitizer build checks the
// loads, these tests the documented answers.

const int kNotEnumerators[] = {-1, 7, 99, INT_MAX, INT_MIN};

template <class E> E as(int v) { return static_cast<E>(v); }

TEST(EnumOutOfRange, PixFormatIsRefusedWithItsWarning) {
  unsigned char *pixels = static_cast<unsigned char *>(std::malloc(4 * 4 * 3));
  std::memset(pixels, 200, 4 * 4 * 3);
  VekPixBuf *pb = vek_pixbuf_new_rgb(pixels, 4, 4, 12);
  double id[6];
  vek_affine_identity(id);
  for (int v : {1, 7, -1, INT_MAX}) {
    pb->format = as<VekPixFormat>(v);
    VekPixBuf *copy = vek_pixbuf_duplicate(pb);
    EXPECT_EQ(static_cast<int>(copy->format), v);
    unsigned char dst[4 * 4 * 3] = {};
    testing::internal::CaptureStderr();
    vek_rgb_pixbuf_affine(dst, 0, 0, 4, 4, 12, copy, id, VEK_FILTER_NEAREST, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vek_rgb_pixbuf_affine: need RGB format image\n") << v;
    for (unsigned char b : dst) ASSERT_EQ(b, 0) << v;
    vek_pixbuf_free(copy);
  }
  vek_pixbuf_free(pb);
}

TEST(EnumOutOfRange, FilterLevelIsNotInterpreted) {
  unsigned char src[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  double id[6];
  vek_affine_identity(id);
  unsigned char want[2 * 2 * 3] = {};
  vek_rgb_affine(want, 0, 0, 2, 2, 6, src, 2, 2, 6, id, VEK_FILTER_NEAREST, nullptr);
  for (int v : kNotEnumerators) {
    unsigned char got[2 * 2 * 3] = {};
    vek_rgb_affine(got, 0, 0, 2, 2, 6, src, 2, 2, 6, id, as<VekFilterLevel>(v), nullptr);
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << v;
  }
}

// True when every segment has two or more points with y non-decreasing.
bool monotone_segments(const VekSvp *svp) {
  for (int i = 0; i < svp->n_segs; i++) {
    if (svp->segs[i].n_points < 2) return false;
    for (int j = 1; j < svp->segs[i].n_points; j++)
      if (svp->segs[i].points[j].y < svp->segs[i].points[j - 1].y) return false;
  }
  return true;
}

TEST(EnumOutOfRange, StrokeJoinAndCap) {
  VekVpath path[] = {{VEK_MOVETO_OPEN, 0, 0}, {VEK_LINETO, 10, 0}, {VEK_LINETO, 10, 10}, {VEK_END, 0, 0}};
  for (int v : kNotEnumerators) {
    VekSvp *a = vek_svp_vpath_stroke(path, as<VekStrokeJoin>(v), VEK_CAP_ROUND, 2, 4, 0.25);
    VekSvp *b = vek_svp_vpath_stroke(path, VEK_JOIN_ROUND, as<VekStrokeCap>(v), 2, 4, 0.25);
    EXPECT_TRUE(monotone_segments(a)) << v;
    EXPECT_TRUE(monotone_segments(b)) << v;
    vek_svp_free(a);
    vek_svp_free(b);
    VekVpath *raw = vek_svp_vpath_stroke_raw(path, as<VekStrokeJoin>(v), as<VekStrokeCap>(v), 2, 4, 0.25);
    std::free(raw);
  }
}

// The legacy rewinding keeps nothing under a rule it does not know; the
// rewinding writer ends the process at its first segment, and a writer that
// never gets one reaps an empty SVP.
TEST(EnumOutOfRange, WindRule) {
  VekVpath square[] = {{VEK_MOVETO, 0, 0},  {VEK_LINETO, 10, 0}, {VEK_LINETO, 10, 10},
                       {VEK_LINETO, 0, 10}, {VEK_LINETO, 0, 0},  {VEK_END, 0, 0}};
  VekSvp *svp = vek_svp_from_vpath(square);
  for (int v : kNotEnumerators) {
    VekSvp *legacy = vek_svp_rewind_uncrossed(svp, as<VekWindRule>(v));
    EXPECT_EQ(legacy->n_segs, 0) << v;
    vek_svp_free(legacy);
    VekSvp *none = vek_svp_writer_rewind_reap(vek_svp_writer_rewind_new(as<VekWindRule>(v)));
    EXPECT_EQ(none->n_segs, 0) << v;
    vek_svp_free(none);
  }
  vek_svp_free(svp);
}

TEST(EnumOutOfRangeDeathTest, RewindingWriterEndsTheProcessOnAnUnknownRule) {
  VekVpath square[] = {{VEK_MOVETO, 0, 0},  {VEK_LINETO, 10, 0}, {VEK_LINETO, 10, 10},
                       {VEK_LINETO, 0, 10}, {VEK_LINETO, 0, 0},  {VEK_END, 0, 0}};
  for (int v : {7, INT_MIN}) {
    EXPECT_EXIT(
        {
          VekSvp *svp = vek_svp_from_vpath(square);
          VekSvpWriter *w = vek_svp_writer_rewind_new(as<VekWindRule>(v));
          vek_svp_intersector(svp, w);
        },
        testing::ExitedWithCode(1), "^Unknown wind rule " + std::to_string(v) + "\n$");
  }
}

TEST(EnumOutOfRange, PathCodesEndNoWalk) {
  // An element whose code names no enumerator, between ordinary ones, in
  // every function that walks a path: each call must end and stay in the
  // array (up to the terminator).
  double m[6];
  vek_affine_scale(m, 2, 3);
  for (int v : kNotEnumerators) {
    VekVpath vp[] = {{VEK_MOVETO, 0, 0},  {VEK_LINETO, 10, 0}, {as<VekPathCode>(v), 10, 10},
                     {VEK_LINETO, 0, 10}, {VEK_LINETO, 0, 0},  {VEK_END, 0, 0}};
    VekSvp *svp = vek_svp_from_vpath(vp);
    EXPECT_TRUE(monotone_segments(svp)) << v;
    vek_svp_free(svp);
    std::free(vek_vpath_affine_transform(vp, m));
    std::free(vek_vpath_perturb(vp));
    VekDRect d;
    vek_vpath_bbox_drect(vp, &d);
    double lengths[] = {3, 1};
    VekVpathDash dash = {0, 2, lengths};
    std::free(vek_vpath_dash(vp, &dash));
    vek_uta_free(vek_uta_from_vpath(vp));
    vek_svp_free(vek_svp_vpath_stroke(vp, VEK_JOIN_MITER, VEK_CAP_BUTT, 1, 4, 0.25));

    VekBpath bp[] = {{VEK_MOVETO, 0, 0, 0, 0, 0, 0},
                     {as<VekPathCode>(v), 1, 1, 2, 2, 3, 3},
                     {VEK_CURVETO, 5, 0, 5, 5, 0, 5},
                     {VEK_END, 0, 0, 0, 0, 0, 0}};
    std::free(vek_bez_path_to_vec(bp, 0.25));
    VekBpath *t = vek_bpath_affine_transform(bp, m);
    EXPECT_EQ(static_cast<int>(t[1].code), v);
    std::free(t);
  }
}

TEST(EnumOutOfRange, RenderAlphaTypeAndGradientSpread) {
  // A dest_alpha that names no enumerator counts as an alpha layout (one
  // sample more than the channels), a spread as pad.  The buffer is large
  // enough either way; what matters is that every load is defined.
  for (int v : kNotEnumerators) {
    std::vector<uint8_t> buf(8 * 2 * 4 * 2, 0);
    VekRender *r = vek_render_new(0, 0, 8, 2, buf.data(), 8 * 4 * 2, 3, 8, as<VekAlphaType>(v), nullptr);
    ASSERT_NE(r, nullptr);
    uint16_t clear[VEK_RENDER_MAX_CHANNELS + 1] = {0x8000, 0x8000, 0x8000, 0x8000};
    vek_render_clear(r, clear);
    VekGradientStop stops[2] = {{0, {0xffff, 0, 0, 0xffff}}, {1, {0, 0, 0xffff, 0xffff}}};
    VekLinearGradient g = {0.1, 0, 0, as<VekGradientSpread>(v), 2, stops};
    vek_render_gradient_linear(r, &g);
    vek_render_invoke(r);
  }
}
