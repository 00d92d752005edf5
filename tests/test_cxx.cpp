// The C++ layer (libvek.hpp): each family's results against the C interface
// on the same input (same bytes, same geometry), and ownership: every owner
// releases its record once, moved-from and released owners release nothing
// (the sanitizer build reports any leak or double release).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "libvek.hpp"
#include "svp_oracles.h"

namespace {

// ---- Comparison helpers -----------------------------------------------------

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Comparing bits is stricter than ==: 0.0 and -0.0 count as different, while a NaN matches a NaN
// with the same payload. EXPECT lets the loop run on, so one failure message per wrong element is
// printed with its index and both values.
void expect_same_affine(const vek::Affine &a, const double c[6]) {
  for (int i = 0; i < 6; i++) EXPECT_TRUE(same_bits(a.m[i], c[i])) << "element " << i << ": " << a.m[i] << " " << c[i];
}

// Same code and coordinates to the bit (the records have padding after the
// code, so they are compared field by field).
bool same_element(const VekVpath &a, const VekVpath &b) {
  return a.code == b.code && same_bits(a.x, b.x) && same_bits(a.y, b.y);
}
bool same_element(const VekBpath &a, const VekBpath &b) {
  // All six coordinates are compared whatever the code is, so a line or move element must agree in
  // the control-point fields it doesn't use as well. The expected arrays below write zeros there.
  return a.code == b.code && same_bits(a.x1, b.x1) && same_bits(a.y1, b.y1) && same_bits(a.x2, b.x2) &&
         same_bits(a.y2, b.y2) && same_bits(a.x3, b.x3) && same_bits(a.y3, b.y3);
}

// Both paths hold the same elements up to their terminators.
template <class E> void expect_same_path(const E *a, const E *b) {
  // An ASSERT returns only from this helper, not from the test that called it. That is enough to
  // keep the code below from reading a null path, but the caller carries on with its next
  // statement.
  ASSERT_TRUE(a != nullptr && b != nullptr);
  size_t n = vek::detail::path_length(a);
  // The lengths must agree before the loop, because the same index is then used on both arrays and
  // would run past the end of the shorter one.
  ASSERT_EQ(n, vek::detail::path_length(b));
  for (size_t i = 0; i < n; i++) EXPECT_TRUE(same_element(a[i], b[i])) << "element " << i;
}

// Checks counts before contents: the number of segments, then the number of points in each, and
// only then the direction, box and point bytes. Both counts use ASSERT since they bound the reads
// that follow.
void expect_same_svp(const VekSvp *a, const VekSvp *b) {
  ASSERT_TRUE(a != nullptr && b != nullptr);
  ASSERT_EQ(a->n_segs, b->n_segs);
  for (int i = 0; i < a->n_segs; i++) {
    const VekSvpSeg &s = a->segs[i], &t = b->segs[i];
    ASSERT_EQ(s.n_points, t.n_points) << "segment " << i;
    EXPECT_EQ(s.dir, t.dir);
    EXPECT_EQ(std::memcmp(&s.bbox, &t.bbox, sizeof s.bbox), 0);
    // The byte count comes from s alone, and the ASSERT on n_points above makes it valid for t
    // too. Points and boxes are plain runs of doubles, so memcmp can be used here where the path
    // elements need a comparison by field.
    EXPECT_EQ(std::memcmp(s.points, t.points, sizeof(VekPoint) * s.n_points), 0) << "segment " << i;
  }
}

// The C road to a clean SVP of a polygon.
VekSvp *c_fill(const VekVpath *vp, VekWindRule rule) {
  // The raw SVP is only input to the intersector and is freed once the writer has been fed. The
  // reaped SVP belongs to the caller, who wraps it in a vek::Svp; the writer gets no separate free
  // after the reap.
  VekSvp *svp = vek_svp_from_vpath(vp);
  VekSvpWriter *w = vek_svp_writer_rewind_new(rule);
  vek_svp_intersector(svp, w);
  vek_svp_free(svp);
  return vek_svp_writer_rewind_reap(w);
}

// Draws six coefficients from -3 up to 3, advancing the caller's generator by one matrix per call.
// The generator is seeded with a constant in the test, so a failing case comes back on the next
// run.
std::vector<double> random_matrix(std::mt19937 &rng) {
  std::uniform_real_distribution<double> d(-3, 3);
  std::vector<double> m(6);
  for (double &v : m) v = d(rng);
  return m;
}

// ---- Value types ------------------------------------------------------------

TEST(CxxAffine, OperatorsGiveTheBitsOfTheCFunctions) {
  std::mt19937 rng(14);
  for (int k = 0; k < 200; k++) {
    // Each temporary vector lives only until its own initialiser ends, so Affine::from has to copy
    // the six values out of the pointer. The matrix for a is drawn before the one for b.
    vek::Affine a = vek::Affine::from(random_matrix(rng).data()), b = vek::Affine::from(random_matrix(rng).data());
    double c[6];
    vek_affine_multiply(c, a.m, b.m);
    expect_same_affine(a * b, c);
    // The compound form is applied to a copy, because a is still needed unchanged for the inverse,
    // the flips and the transforms below.
    vek::Affine ab = a;
    ab *= b;
    expect_same_affine(ab, c);
    vek_affine_invert(c, a.m);
    expect_same_affine(a.inverse(), c);
    vek_affine_flip(c, a.m, 1, 0);
    expect_same_affine(a.flipped(true, false), c);
    vek_affine_flip(c, a.m, 1, 1);
    expect_same_affine(a.flipped(true, true), c);

    VekPoint p = {b.m[0] * 10, b.m[1] * 10}, q;
    vek_affine_point(&q, &p, a.m);
    vek::Point r = vek::Point(p) * a;
    EXPECT_TRUE(same_bits(r.x, q.x) && same_bits(r.y, q.y));
    // The box is not always in order. With b.m[2] = -2.5 and b.m[4] = -2.5, x0 is 2.5 and x1 is
    // 1.5, so reversed boxes go through both transforms as well as ordinary ones.
    VekDRect box = {-b.m[2], -b.m[3], b.m[4] + 4, b.m[5] + 4}, tbox;
    vek_drect_affine_transform(&tbox, &box, a.m);
    vek::DRect tr = vek::DRect(box) * a;
    EXPECT_EQ(std::memcmp(&tr, &tbox, sizeof tbox), 0);
    EXPECT_EQ(a.expansion(), vek_affine_expansion(a.m));
    EXPECT_EQ(a.rectilinear(), vek_affine_rectilinear(a.m) != 0);
  }
  double c[6];
  vek_affine_rotate(c, 30);
  expect_same_affine(vek::Affine::rotate(30), c);
  vek_affine_shear(c, 15);
  expect_same_affine(vek::Affine::shear(15), c);
  vek_affine_scale(c, 2, 3);
  expect_same_affine(vek::Affine::scale(2, 3), c);
  vek_affine_translate(c, -4, 5);
  expect_same_affine(vek::Affine::translate(-4, 5), c);
  vek_affine_identity(c);
  expect_same_affine(vek::Affine(), c);
  char text[95];
  vek::Affine m = vek::Affine::rotate(30) * vek::Affine::translate(1, 2);
  // Uses the same product m for both strings, so only the formatting is compared. The object
  // returned by to_string() lives until the comparison below ends, which keeps its data() pointer
  // valid, and the text must be null-terminated for EXPECT_STREQ.
  vek_affine_to_string(text, m.m);
  EXPECT_STREQ(m.to_string().data(), text);
}

// Compile-time evaluation spells the arithmetic out; it must agree with the
// library at run time to the bit.
TEST(CxxAffine, CompileTimeResultsEqualRunTimeOnes) {
  // constexpr forces the compiler to evaluate the operators itself. Most of these decimals have no
  // exact binary form, so a different order of operations or a fused step would show up as a
  // changed last bit.
  constexpr vek::Affine a = {{0.3, -1.7, 2.9, 0.11, 5.5, -3.25}};
  constexpr vek::Affine b = {{-0.7, 1.3, 0.45, 2.2, -1.5, 0.8}};
  constexpr vek::Affine ab = a * b, inv = a.inverse();
  constexpr vek::Point p = vek::Point{1.1, -2.3} * a;
  // The x coefficient of b is negative: -1.5 * -0.7 = 1.05 and 2.25 * -0.7 = -1.575, so the left
  // and right edges trade places. The transform must sort the corners again, which the
  // static_assert below checks with box.x0 < box.x1.
  constexpr vek::DRect box = vek::DRect{-1.5, 0.5, 2.25, 3.75} * b;
  static_assert(ab.m[0] != 0 && inv.m[0] != 0 && p.x != 0 && box.x0 < box.x1);
  double c[6];
  vek_affine_multiply(c, a.m, b.m);
  expect_same_affine(ab, c);
  vek_affine_invert(c, a.m);
  expect_same_affine(inv, c);
  VekPoint q = {1.1, -2.3};
  // The point is both output and input, so the comparison relies on the C function reading x and y
  // before it stores either. The rectangle call further down passes the same box twice in the same
  // way.
  vek_affine_point(&q, &q, a.m);
  EXPECT_TRUE(same_bits(p.x, q.x) && same_bits(p.y, q.y));
  VekDRect cb = {-1.5, 0.5, 2.25, 3.75};
  vek_drect_affine_transform(&cb, &cb, b.m);
  EXPECT_EQ(std::memcmp(&box, &cb, sizeof cb), 0);
}

// Pins the convention that the left factor of a product acts first. For p = (1.25, -0.75) the map
// b translates to (4.25, -2.75) and then scales to (8.5, -1.375); the other order would give x =
// 5.5. Swapping the operands in operator* would break callers that chain maps.
TEST(CxxAffine, ComposesInTheOrderTheMapsApply) {
  vek::Affine a = vek::Affine::rotate(40), b = vek::Affine::translate(3, -2) * vek::Affine::scale(2, 0.5);
  vek::Point p{1.25, -0.75};
  vek::Point one = p * (a * b), two = (p * a) * b;
  // A tolerance is used here instead of a bit comparison because the two sides round at different
  // steps: one multiplies the matrices first, the other moves the point twice.
  EXPECT_NEAR(one.x, two.x, 1e-12);
  EXPECT_NEAR(one.y, two.y, 1e-12);
  EXPECT_TRUE((a * a.inverse()).near(vek::Affine::identity()));
  vek::Point back = (p * b) * b.inverse();
  EXPECT_NEAR(back.x, p.x, 1e-12);
  EXPECT_NEAR(back.y, p.y, 1e-12);
}

TEST(CxxRect, UnionAndIntersectionAreTheCFunctions) {
  // Disjoint, nested, touching, empty on either side, reversed, NaN.
  const double nan = std::nan("");
  // The loops below take all 64 ordered pairs, so each operation also sees its operands swapped
  // and each rectangle paired with itself. That matters for empty and reversed rectangles, where
  // the result may depend on which side is which.
  const VekDRect cases[] = {{0, 0, 10, 10}, {5, -3, 20, 4}, {20, 20, 30, 30}, {2, 2, 2, 8},
                            {9, 9, 1, 1},   {0, 0, 10, 10}, {nan, 0, 3, 3},   {-5, 1, -1, 2}};
  for (const VekDRect &a : cases)
    for (const VekDRect &b : cases) {
      VekDRect u, i;
      vek_drect_union(&u, &a, &b);
      vek_drect_intersect(&i, &a, &b);
      vek::DRect cu = vek::DRect(a) | vek::DRect(b), ci = vek::DRect(a) & vek::DRect(b);
      // The bytes are compared because a result holding NaN would be unequal to itself under ==,
      // even when both interfaces computed the same thing.
      EXPECT_EQ(std::memcmp(&cu, &u, sizeof u), 0);
      EXPECT_EQ(std::memcmp(&ci, &i, sizeof i), 0);
      EXPECT_EQ(vek::DRect(a).empty(), vek_drect_empty(&a) != 0);
      // a.x0 == a.x0 is false only for NaN, which is replaced by 0 since converting NaN to int is
      // undefined behaviour. Only x0 needs the guard, as no other coordinate in the cases is NaN;
      // a new case with NaN elsewhere would need its own.
      VekIRect ia = {static_cast<int>(a.x0 == a.x0 ? a.x0 : 0), static_cast<int>(a.y0), static_cast<int>(a.x1),
                     static_cast<int>(a.y1)};
      VekIRect ib = {static_cast<int>(b.x0 == b.x0 ? b.x0 : 0), static_cast<int>(b.y0), static_cast<int>(b.x1),
                     static_cast<int>(b.y1)};
      VekIRect iu, ii;
      vek_irect_union(&iu, &ia, &ib);
      vek_irect_intersect(&ii, &ia, &ib);
      EXPECT_EQ(vek::IRect(ia) | vek::IRect(ib), vek::IRect(iu));
      EXPECT_EQ(vek::IRect(ia) & vek::IRect(ib), vek::IRect(ii));
      EXPECT_EQ(vek::IRect(ia).empty(), vek_irect_empty(&ia) != 0);
    }
  // Negative and positive fractions exercise the rounding of each edge, and 1e300 lies far outside
  // the range of int. The wrapper has to agree with the C function on all of them.
  VekDRect d = {-0.5, 1.25, 3.5, 1e300};
  VekIRect want;
  vek_drect_to_irect(&want, &d);
  EXPECT_EQ(vek::DRect(d).to_irect(), vek::IRect(want));
  // The union takes the smaller of the low edges and the larger of the high ones: x from min(0, 2)
  // = 0 to max(4, 8) = 8, y from 0 to max(4, 3) = 4.
  static_assert((vek::IRect{0, 0, 4, 4} | vek::IRect{2, 2, 8, 3}) == vek::IRect{0, 0, 8, 4});
  // The intersection runs in x from max(0, 6) = 6 to min(4, 8) = 4, a reversed interval, and that
  // has to count as empty.
  static_assert((vek::IRect{0, 0, 4, 4} & vek::IRect{6, 0, 8, 4}).empty());
}

// ---- Ownership --------------------------------------------------------------

struct DestroyCount {
  // Counts how often a pixel buffer is released. The counter itself travels as the callback's data
  // pointer, so it must outlive each PixBuf that refers to it, and the pixels must come from
  // malloc because destroy hands them to free.
  int calls = 0;
  static void destroy(void *data, void *pixels) {
    static_cast<DestroyCount *>(data)->calls++;
    std::free(pixels);
  }
};

TEST(CxxOwner, ReleasesOnceAndMovedFromOwnersReleaseNothing) {
  DestroyCount count;
  {
    // The 12 bytes are two rows of 6, each row holding two RGB pixels without padding. From here
    // the PixBuf owns them and gives them back through destroy.
    vek::PixBuf a =
        vek::PixBuf::rgb(static_cast<unsigned char *>(std::malloc(12)), 2, 2, 6, &count, &DestroyCount::destroy);
    ASSERT_TRUE(a);
    vek::PixBuf b = std::move(a);
    // Reading a after the move is deliberate: a moved-from owner has a defined state here, empty
    // and false, and b now holds the record.
    EXPECT_TRUE(a.empty() && !a && b);
    vek::PixBuf c;
    c = std::move(b);
    c = std::move(c); // self-move keeps the record
    EXPECT_TRUE(c);
    EXPECT_EQ(count.calls, 0);
  }
  // Three owners left the scope but the record had moved from a through b to c, so only the
  // destructor of c had something to release.
  EXPECT_EQ(count.calls, 1);

  // Move-assignment onto a full owner releases the old record first.
  vek::PixBuf d =
      vek::PixBuf::rgb(static_cast<unsigned char *>(std::malloc(3)), 1, 1, 3, &count, &DestroyCount::destroy);
  // The assignment releases the first one-pixel buffer, taking the count from 1 to 2. The
  // temporary on the right is empty after the move and its destructor adds nothing; the reset()
  // below then makes it 3.
  d = vek::PixBuf::rgb(static_cast<unsigned char *>(std::malloc(3)), 1, 1, 3, &count, &DestroyCount::destroy);
  EXPECT_EQ(count.calls, 2);
  d.reset();
  EXPECT_EQ(count.calls, 3);
  EXPECT_TRUE(d.empty());

  // release() hands the record over; the owner then does nothing.
  vek::Svp s = vek::to_svp(vek::circle(0, 0, 5));
  // After release() the raw pointer is the only handle on the record, so this test must free it
  // itself.
  VekSvp *raw = s.release();
  EXPECT_TRUE(s.empty() && raw != nullptr);
  vek_svp_free(raw);

  // A shallow release leaves the pixels to the caller.
  unsigned char pixels[3] = {1, 2, 3};
  // The pixels are on the stack and must never reach free. duplicate() therefore has to allocate
  // its own copy, which the differing pointer and equal bytes show, while the borrowed record is
  // dropped with reset_shallow().
  vek::PixBuf borrowed = vek::PixBuf::borrow_rgb(pixels, 1, 1, 3);
  vek::PixBuf copy = borrowed.duplicate();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->pixels, pixels);
  EXPECT_EQ(std::memcmp(copy->pixels, pixels, 3), 0);
  borrowed.reset_shallow();
  EXPECT_TRUE(borrowed.empty());
}

TEST(CxxOwner, EveryOwnerTypeReleasesItsRecord) {
  // Each owner goes out of scope full, moved-from or empty; the sanitizer
  // build reports a leak or a double release.
  vek::Vpath v = vek::circle(10, 10, 5);
  vek::Vpath v2 = std::move(v);
  vek::Bpath b = vek::PathBuilder().move_to(0, 0).curve_to(1, 0, 2, 1, 2, 2).bpath();
  vek::Svp s = vek::fill(v2);
  vek::Uta u = vek::Uta::from(s);
  vek::RectList rects = u.rects(64, 64);
  vek::RectList rects2 = std::move(rects);
  EXPECT_TRUE(rects.empty() && !rects2.empty());
  vek::AlphaGamma g(2.2);
  vek::AlphaGamma g2 = std::move(g);
  EXPECT_TRUE(g.empty() && g2);
  vek::RewindWriter w(VEK_WIND_RULE_ODDEVEN);
  vek_svp_intersector(s.get(), w.get()); // dropped unreaped: releases its SVP
  vek::CoverageIter it(s, vek::IRect{0, 0, 20, 20});
  EXPECT_TRUE(it);
  EXPECT_TRUE(v.empty() && b && u);
}

TEST(CxxOwner, LibraryNullReturnsAreEmptyOwners) {
  EXPECT_TRUE(vek::AlphaGamma(10).empty());
  EXPECT_TRUE(vek::AlphaGamma(-1).empty());
  uint8_t buf[12];
  // The view is 0 pixels wide, so no render can be made for it and the owner comes back empty
  // instead of the constructor path failing loudly.
  vek::ImageView none{buf, 0, 1, 3, vek::Format::rgb8};
  vek::Render r = vek::Render::into(none);
  EXPECT_FALSE(r);
  // Calls on an empty render are ignored.
  EXPECT_FALSE(r.clear_rgb(0).solid_rgb(0xff0000).opacity(0x8000).invoke());
  vek::Uta u;
  EXPECT_TRUE(u.rects(32, 32).empty());
  // Adding a line to an empty array has to be a quiet no-op. There is no result to compare, so the
  // statement passes by returning normally.
  u.add_line(0, 0, 5, 5);
}

// An empty owner (a moved-from one, a null result) seen through a view is
// the empty shape: operations on it give empty results and draw nothing.
TEST(CxxOwner, EmptyOwnersAreEmptyShapes) {
  vek::Vpath path = vek::circle(5, 5, 4);
  vek::Vpath taken = std::move(path);
  ASSERT_TRUE(path.empty());
  vek::Svp s = vek::fill(path);
  // The fill of an empty path is a real SVP with zero segments, not a null owner. The ASSERT tells
  // those two apart, since segments() is empty for both.
  ASSERT_TRUE(s);
  EXPECT_TRUE(s.segments().empty());
  EXPECT_TRUE(vek::stroke(path, {.width = 2}).segments().empty());
  EXPECT_TRUE(vek::stroke_raw(path).elements().empty());
  const double on_off[] = {2, 1};
  EXPECT_TRUE(vek::dash(path, on_off).elements().empty());
  EXPECT_TRUE(vek::flatten(vek::Bpath()).elements().empty());
  vek::Svp none, disc = vek::fill(taken);
  EXPECT_TRUE((none | none).segments().empty());
  // The reference is the union of the disc with itself, not the disc, so that both sides have been
  // through a boolean operation before their records are compared byte for byte.
  expect_same_svp((disc | none).get(), vek::unite(disc, disc).get());
  EXPECT_TRUE((disc & none).segments().empty());
  EXPECT_TRUE((none - disc).segments().empty());
  EXPECT_EQ(vek::wind(none, {5, 5}), 0);
  // With no edge to measure to, the distance is the large finite value 1e12, so a caller comparing
  // it with a threshold sees the point as far away.
  EXPECT_EQ(vek::distance(none, {5, 5}), 1e12);
  EXPECT_EQ(vek::bbox(none), vek::DRect());
  uint8_t buf[4 * 4 * 3];
  std::memset(buf, 1, sizeof buf);
  // Drawing an empty shape counts as success. The buffer was filled with 1 beforehand, so a first
  // byte still equal to 1 shows that the opaque colour was not painted there.
  EXPECT_TRUE(vek::draw_alpha({buf, 4, 4, 12, vek::Format::rgb8}, none, 0xff0000ff));
  EXPECT_EQ(buf[0], 1);
  EXPECT_TRUE(vek::CoverageIter().step().steps.empty());
  // A null microtile array (a path with curves has none) joins as nothing.
  const VekVpath with_curve[] = {{VEK_MOVETO, 0, 0}, {VEK_CURVETO, 9, 9}, {VEK_END, 0, 0}};
  vek::Uta null_uta = vek::Uta::from(vek::VpathView(with_curve));
  EXPECT_TRUE(null_uta.empty());
  vek::Uta box = vek::Uta::from(vek::IRect{0, 0, 40, 40});
  vek::Uta joined = null_uta | box;
  ASSERT_TRUE(joined);
  EXPECT_EQ(std::memcmp(joined->tiles, box->tiles, sizeof(VekUtaBbox) * box->width * box->height), 0);
  EXPECT_TRUE((null_uta | null_uta).empty());
}

// A render never invoked, or one without an image source (which invoke
// leaves alone), is released by its owner with its sources; after a
// painting invoke the owner is empty.
TEST(CxxOwner, RenderReleasedByOwnerUnlessInvokePainted) {
  uint8_t buf[4 * 4 * 3] = {};
  vek::ImageView img{buf, 4, 4, 12, vek::Format::rgb8};
  vek::Svp disc = vek::fill(vek::circle(2, 2, 2));
  {
    vek::Render r = vek::Render::into(img);
    r.solid_rgb(0x102030).mask(disc).gradient(vek::LinearGradient({0, 0}, {4, 0}).stop_rgba(0, 0xff0000ff));
    EXPECT_TRUE(r); // dropped uninvoked: vek_render_free releases both sources
  }
  vek::Render r = vek::Render::into(img);
  // The mask set here survives the refused invoke() below. Once solid_rgb() supplies the image
  // source, the second invoke() paints with that same mask, and only then does the owner give up
  // the render.
  r.mask(disc);
  EXPECT_FALSE(r.invoke()); // no image source: nothing painted, still owned
  EXPECT_TRUE(r);
  r.solid_rgb(0xffffff);
  EXPECT_TRUE(r.invoke());
  EXPECT_TRUE(r.empty());
  // Byte 30 is the red channel of the pixel in row 2, column 2: (2 * 4 + 2) * 3. The farthest
  // corner of that pixel, (3, 3), is about 1.41 from the centre of the disc, well inside its
  // radius of 2, so it must be fully white.
  EXPECT_EQ(buf[(2 * 4 + 2) * 3], 255);
}

// ---- Paths ------------------------------------------------------------------

TEST(CxxPath, BuilderGivesTheElementsACallerWouldWrite) {
  // close() appears as an explicit line back to (10, 10), and the subpath keeps VEK_MOVETO. The
  // second subpath is never closed and so starts with VEK_MOVETO_OPEN: the builder can settle the
  // code of a move only when it knows how the subpath ends.
  const VekVpath want[] = {{VEK_MOVETO, 10, 10},     {VEK_LINETO, 40, 90}, {VEK_LINETO, 90, 30}, {VEK_LINETO, 10, 10},
                           {VEK_MOVETO_OPEN, 0, 50}, {VEK_LINETO, 5, 55},  {VEK_END, 0, 0}};
  const VekVpath want_tri[] = {want[0], want[1], want[2], want[3], {VEK_END, 0, 0}};
  vek::Vpath v =
      vek::PathBuilder().move_to(10, 10).line_to(40, 90).line_to(90, 30).close().move_to(0, 50).line_to(5, 55).vpath();
  expect_same_path(v.get(), want);
  // close() on a pen already back at the start adds no edge; a polygon of
  // points is the same subpath.
  const VekPoint tri[] = {{10, 10}, {40, 90}, {90, 30}};
  const VekPoint tri_closed[] = {{10, 10}, {40, 90}, {90, 30}, {10, 10}};
  // Joins the closed triangle, four elements, with a polyline of a single point, which contributes
  // a lone open move. That makes the five elements checked below; the terminator is not part of
  // elements().
  vek::Vpath a = vek::PathBuilder().polygon(tri).polyline(std::span(tri).first(1)).vpath();
  // The last of the appended points is already the start (10, 10), so close() only marks the
  // subpath as closed. Adding another edge there would give a zero-length line and five elements
  // before the terminator.
  vek::Vpath b = vek::PathBuilder().move_to(10, 10).line_to(std::span(tri_closed).subspan(1)).close().vpath();
  expect_same_path(vek::polygon(tri).get(), want_tri);
  expect_same_path(vek::polygon(tri_closed).get(), want_tri);
  expect_same_path(b.get(), want_tri);
  EXPECT_EQ(a.elements().size(), 5u);
  EXPECT_EQ(a.elements()[4].code, VEK_MOVETO_OPEN);
  const VekVpath open[] = {{VEK_MOVETO_OPEN, 1, 2}, {VEK_LINETO, 3, 4}, {VEK_END, 0, 0}};
  const VekPoint pts[] = {{1, 2}, {3, 4}};
  expect_same_path(vek::polyline(pts).get(), open);
  // A polygon needs more than one point: a single one yields no elements at all, unlike the
  // one-point polyline above, which keeps its move.
  EXPECT_TRUE(vek::polygon(std::span(pts).first(1)).elements().empty());
  // A move_to right after a move_to only moves the pen.
  expect_same_path(vek::PathBuilder().move_to(7, 7).move_to(1, 2).line_to(3, 4).vpath().get(), open);
  EXPECT_TRUE(vek::PathBuilder().polygon(std::span(pts).first(1)).empty());
  // Drawing after close() starts a new open subpath at the closed start.
  vek::Vpath after = vek::PathBuilder().move_to(1, 1).line_to(2, 1).line_to(1, 2).close().line_to(5, 5).vpath();
  // The six are the move to (1, 1), two lines, the closing line back to (1, 1), then a new open
  // move at (1, 1) and the line to (5, 5). Without that second move the last line would hang on to
  // the closed subpath.
  ASSERT_EQ(after.elements().size(), 6u);
  EXPECT_EQ(after.elements()[4].code, VEK_MOVETO_OPEN);
  EXPECT_EQ(after.elements()[4].x, 1);
}

TEST(CxxPath, CurvesFlattenAsTheCFunctionDoes) {
  vek::PathBuilder pb;
  // The final curve ends at the start point, so close() adds no line and want holds just two
  // curves and one line. Both forms of curve_to are used, six numbers and three points.
  pb.move_to(0, 0).curve_to(30, -20, 60, 40, 90, 10).line_to(90, 60).curve_to({60, 90}, {20, 80}, {0, 0}).close();
  const VekBpath want[] = {{VEK_MOVETO, 0, 0, 0, 0, 0, 0},
                           {VEK_CURVETO, 30, -20, 60, 40, 90, 10},
                           {VEK_LINETO, 0, 0, 0, 0, 90, 60},
                           {VEK_CURVETO, 60, 90, 20, 80, 0, 0},
                           {VEK_END, 0, 0, 0, 0, 0, 0}};
  vek::Bpath b = pb.bpath();
  expect_same_path(b.get(), want);
  vek::Vpath flat(vek_bez_path_to_vec(want, 0.5));
  // The builder is still usable after bpath(), so the same path can be flattened directly here and
  // through b on the line below. Both must match the C flattening with the same tolerance of 0.5.
  expect_same_path(pb.vpath(0.5).get(), flat.get());
  expect_same_path(vek::flatten(b, 0.5).get(), flat.get());
  vek::Affine m = vek::Affine::rotate(20) * vek::Affine::translate(5, 5);
  vek::Bpath tb(vek_bpath_affine_transform(want, m.m));
  expect_same_path(vek::transform(b, m).get(), tb.get());
}

TEST(CxxPath, TransformBoundsDashAndPerturbAreTheCFunctions) {
  vek::Vpath c = vek::circle(50, 40, 30);
  vek::Affine m = vek::Affine::scale(1.5, 0.5) * vek::Affine::rotate(10);
  vek::Vpath t(vek_vpath_affine_transform(c.get(), m.m));
  expect_same_path(vek::transform(c, m).get(), t.get());
  VekDRect d;
  VekIRect i;
  vek_vpath_bbox_drect(c.get(), &d);
  vek_vpath_bbox_irect(c.get(), &i);
  EXPECT_EQ(vek::bbox(c), vek::DRect(d));
  EXPECT_EQ(vek::bbox_irect(c), vek::IRect(i));

  double lengths[] = {7, 3, 2, 3};
  // The record carries the offset, the number of lengths and a pointer to them. The span overload
  // has to build the same thing from an array and an offset, so both calls below are held to one
  // expected path.
  VekVpathDash dash = {1.5, 4, lengths};
  vek::Vpath want(vek_vpath_dash(c.get(), &dash));
  expect_same_path(vek::dash(c, lengths, 1.5).get(), want.get());
  expect_same_path(vek::dash(c, dash).get(), want.get());

  // Perturbing draws on the C library's random sequence, so the seed is set again before each of
  // the two calls. Without the second srand the wrapper would see later numbers and move the
  // points differently.
  std::srand(7);
  vek::Vpath p1(vek_vpath_perturb(c.get()));
  std::srand(7);
  expect_same_path(vek::perturb(c).get(), p1.get());
}

// ---- SVPs -------------------------------------------------------------------

TEST(CxxSvp, FillRewindAndBooleansGiveTheBytesOfTheCRoad) {
  // A clockwise square (invisible under the plain signed sum) and a star
  // that covers its centre twice.
  const VekPoint square[] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
  vek::PathBuilder star;
  for (int i = 0; i < 5; i++) {
    // Stepping by two fifths of a turn visits the corners in the order 0, 2, 4, 1, 3, which makes
    // the edges cross. Subtracting a quarter turn puts corner 0 at (50, 10). Corners 4 and 1 both
    // have y near 37.6393, and rounding to 2409 / 64 = 37.640625 gives them exactly the same
    // height.
    double a = 2 * M_PI * ((2 * i) % 5) / 5 - M_PI / 2;
    // On a 1/64 grid, so the edge across the arms is exactly horizontal.
    vek::Point p{std::round((50 + 40 * std::cos(a)) * 64) / 64, std::round((50 + 40 * std::sin(a)) * 64) / 64};
    i == 0 ? star.move_to(p) : star.line_to(p);
  }
  star.close();
  vek::Vpath sq = vek::polygon(square), st = star.vpath();
  for (VekWindRule rule : {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_ODDEVEN, VEK_WIND_RULE_POSITIVE}) {
    vek::Svp want(c_fill(st.get(), rule));
    expect_same_svp(vek::fill(st, rule).get(), want.get());
    // This SVP still has its crossings and double coverage. Rewinding it must end in the same
    // bytes as fill(), which goes from the path to the clean shape in one call.
    vek::Svp plain = vek::to_svp(st);
    expect_same_svp(vek::rewind(plain, rule).get(), want.get());
  }
  vek::Svp a = vek::fill(sq), b = vek::fill(st);
  EXPECT_NEAR(oracle_svp_area(a.get()), 2500, 1e-9); // orientation no longer matters

  // The C results are put into owners at once, so they are released even when one of the
  // comparisons below fails.
  vek::Svp u(vek_svp_union(a.get(), b.get())), n(vek_svp_intersect(a.get(), b.get())),
      x(vek_svp_diff(a.get(), b.get())), m(vek_svp_minus(a.get(), b.get()));
  expect_same_svp((a | b).get(), u.get());
  expect_same_svp((a & b).get(), n.get());
  expect_same_svp((a ^ b).get(), x.get());
  expect_same_svp((a - b).get(), m.get());
  expect_same_svp(vek::minus(a, vek::fill(st)).get(), m.get());
  // The identity |a u b| = |a| + |b| - |a n b|, on independent areas.
  EXPECT_NEAR(oracle_svp_area(u.get()), oracle_svp_area(a.get()) + oracle_svp_area(b.get()) - oracle_svp_area(n.get()),
              1e-6);

  // The temporary SVP from to_svp() lives until this declaration ends, long enough for the C
  // function to read through its raw pointer.
  vek::Svp un(vek_svp_uncross(vek::to_svp(st).get()));
  expect_same_svp(vek::uncross(vek::to_svp(st)).get(), un.get());
  // Works on un, not on the raw star: this function takes an SVP whose crossings have already been
  // resolved, so uncrossing has to come first.
  vek::Svp ru(vek_svp_rewind_uncrossed(un.get(), VEK_WIND_RULE_ODDEVEN));
  expect_same_svp(vek::rewind_uncrossed(un, VEK_WIND_RULE_ODDEVEN).get(), ru.get());
  vek::Vpath o(vek_vpath_from_svp(b.get()));
  expect_same_path(vek::outline(b).get(), o.get());
}

TEST(CxxSvp, ViewsShowTheRecordsAndQueriesAgree) {
  vek::Svp s = vek::fill(vek::circle(30, 30, 20));
  const VekSvp *c = s.get();
  ASSERT_EQ(s.segments().size(), static_cast<size_t>(c->n_segs));
  vek::SvpView view = s;
  // Equal pointers prove that a view reads the owner's segment array in place. A view is therefore
  // only valid while the owner still holds that record.
  ASSERT_EQ(view.segments().data(), c->segs);
  size_t total = 0;
  for (const VekSvpSeg &seg : view.segments()) {
    auto pts = vek::points(seg);
    EXPECT_EQ(pts.data(), seg.points);
    // The points of a segment run in order of y, so the first lies on the top edge of the box and
    // the last on its bottom edge.
    EXPECT_EQ(pts.front().y, seg.bbox.y0);
    EXPECT_EQ(pts.back().y, seg.bbox.y1);
    total += pts.size();
  }
  EXPECT_GT(total, 128u);
  VekDRect box;
  vek_drect_svp(&box, c);
  EXPECT_EQ(vek::bbox(s), vek::DRect(box));
  EXPECT_TRUE(vek::SvpView().segments().empty() && vek::Svp().segments().empty());

  // Winding under each rule, against the C query, on a shape covered twice.
  vek::Svp twice = vek::to_svp(vek::PathBuilder()
                                   .polygon(std::vector<VekPoint>{{0, 0}, {0, 10}, {10, 10}, {10, 0}})
                                   .polygon(std::vector<VekPoint>{{2, 2}, {2, 8}, {8, 8}, {8, 2}})
                                   .vpath());
  // The two polygons turn the same way, one inside the other, so the points have winding 2, 1 and
  // 0. INTERSECT then holds only for the first, odd-even only for the second, and the default rule
  // for both. The plain w % 2 and w > 1 are valid here because no winding is negative.
  for (vek::Point p : {vek::Point{5, 5}, vek::Point{1, 5}, vek::Point{20, 5}}) {
    int w = vek_svp_point_wind(twice.get(), p.x, p.y);
    EXPECT_EQ(vek::wind(twice, p), w);
    EXPECT_EQ(vek::distance(twice, p), vek_svp_point_dist(twice.get(), p.x, p.y));
    EXPECT_EQ(vek::contains(twice, p, VEK_WIND_RULE_INTERSECT), w > 1);
    EXPECT_EQ(vek::contains(twice, p, VEK_WIND_RULE_ODDEVEN), w % 2 != 0);
    EXPECT_EQ(vek::contains(twice, p), w != 0);
  }
  EXPECT_EQ(vek::wind(twice, {5, 5}), 2);
}

TEST(CxxStroke, StrokesAreTheCFunctionsForEveryJoinAndCap) {
  vek::Vpath zig = vek::PathBuilder().move_to(10, 10).line_to(50, 40).line_to(20, 70).line_to(80, 80).vpath();
  for (VekStrokeJoin join : {VEK_JOIN_MITER, VEK_JOIN_ROUND, VEK_JOIN_BEVEL})
    for (VekStrokeCap cap : {VEK_CAP_BUTT, VEK_CAP_ROUND, VEK_CAP_SQUARE}) {
      // Designated initialisers must follow the order in which the fields are declared, so
      // reordering the fields of vek::Stroke would stop this from compiling. The same five values
      // go to the C calls as positional arguments, with join and cap first.
      vek::Stroke style{.width = 6, .join = join, .cap = cap, .miter_limit = 3, .flatness = 0.2};
      vek::Svp want(vek_svp_vpath_stroke(zig.get(), join, cap, 6, 3, 0.2));
      expect_same_svp(vek::stroke(zig, style).get(), want.get());
      vek::Vpath raw(vek_svp_vpath_stroke_raw(zig.get(), join, cap, 6, 3, 0.2));
      expect_same_path(vek::stroke_raw(zig, style).get(), raw.get());
    }
}

// ---- Rendering ----------------------------------------------------------------

TEST(CxxRender, DrawingIntoViewsIsTheCFunctions) {
  vek::Svp s = vek::fill(vek::PathBuilder().move_to(3.3, 2.5).line_to(20.7, 9.1).line_to(8.2, 18.9).close().vpath());
  vek::AlphaGamma gamma(2.2);
  const int w = 24, h = 20;
  // The null entry stands for drawing without a gamma table; the second pass uses a real one,
  // which stays owned by gamma while the loop borrows it.
  const VekAlphaGamma *gammas[] = {nullptr, gamma.get()};
  for (const VekAlphaGamma *g : gammas) {
    std::vector<uint8_t> a(w * h * 3, 7), b(w * h * 3, 7);
    vek_rgb_svp_aa(s.get(), 0, 0, w, h, 0x204060, 0xf0e0d0, a.data(), w * 3, g);
    EXPECT_TRUE(vek::draw_aa({b.data(), w, h, w * 3, vek::Format::rgb8}, s, 0x204060, 0xf0e0d0, g));
    EXPECT_EQ(a, b);
  }
  // A sub-view draws only its rectangle, at its own origin.
  std::vector<uint8_t> a(w * h * 3, 7), b(w * h * 3, 7);
  // The C function wants the address of the rectangle's first pixel, row 4 and column 5, which is
  // 4 * 72 + 15 = 303 bytes in. The stride stays that of the whole image. Comparing the full
  // buffers below also catches a write outside the rectangle.
  vek_rgb_svp_alpha(s.get(), 5, 4, 15, 12, 0x3070a080, a.data() + 4 * w * 3 + 5 * 3, w * 3);
  vek::ImageView whole{b.data(), w, h, w * 3, vek::Format::rgb8};
  EXPECT_TRUE(vek::draw_alpha(whole.sub({5, 4, 15, 12}), s, 0x3070a080));
  EXPECT_EQ(a, b);
  // A sub-view reaching outside is clipped to the view.
  EXPECT_EQ(whole.sub({-5, 10, 30, 40}).rect(), vek::IRect(0, 10, w, h));

  std::vector<uint8_t> ga(w * h), gb(w * h);
  vek_gray_svp_aa(s.get(), 0, 0, w, h, ga.data(), w);
  vek::ImageView gray{gb.data(), w, h, w, vek::Format::gray8};
  EXPECT_TRUE(vek::draw_gray(gray, s));
  EXPECT_EQ(ga, gb);
  // A view of the wrong format is refused and left alone.
  std::vector<uint8_t> before = gb;
  EXPECT_FALSE(vek::draw_aa(gray, s, 0, 0xffffff));
  EXPECT_FALSE(vek::draw_gray(whole, s));
  EXPECT_EQ(gb, before);
}

// The triangle of the README in both languages: the C++ version fills in
// either orientation and paints the bytes of the C one.
TEST(CxxRender, ReadmeTriangleMatchesTheCExample) {
  static unsigned char c_buf[100 * 100 * 3];
  VekVpath tri_c[] = {
      {VEK_MOVETO, 10, 10}, {VEK_LINETO, 40, 90}, {VEK_LINETO, 90, 30}, {VEK_LINETO, 10, 10}, {VEK_END, 0, 0}};
  VekSvp *svp_c = vek_svp_from_vpath(tri_c);
  vek_rgb_svp_aa(svp_c, 0, 0, 100, 100, 0x000000, 0xffffff, c_buf, 300, NULL);
  vek_svp_free(svp_c);

  // The same three corners in opposite orders. fill() resolves the orientation, so one reference
  // image serves both.
  const VekPoint ccw[] = {{10, 10}, {40, 90}, {90, 30}}, cw[] = {{10, 10}, {90, 30}, {40, 90}};
  for (std::span<const VekPoint> tri : {std::span(ccw), std::span(cw)}) {
    static unsigned char buf[100 * 100 * 3];
    vek::Svp svp = vek::fill(vek::polygon(tri));
    vek::draw_aa({buf, 100, 100, 300, vek::Format::rgb8}, svp, 0x000000, 0xffffff);
    EXPECT_EQ(std::memcmp(buf, c_buf, sizeof buf), 0);
  }
}

// The README's first recipe in both languages: a self-crossing star drawn
// under the non-zero rule, and the shape under the odd-even rule.
TEST(CxxRender, ReadmeStarMatchesTheCRecipe) {
  static unsigned char c_buf[200 * 200 * 3], buf[200 * 200 * 3];
  VekVpath star_c[] = {{VEK_MOVETO, 100, 10}, {VEK_LINETO, 153, 180}, {VEK_LINETO, 14, 75}, {VEK_LINETO, 186, 75},
                       {VEK_LINETO, 47, 180}, {VEK_LINETO, 100, 10},  {VEK_END, 0, 0}};
  VekSvp *svp = vek_svp_from_vpath(star_c);
  vek_rgb_svp_aa_rule(svp, VEK_WIND_RULE_NONZERO, 0, 0, 200, 200, 0x203a8c, 0xffffff, c_buf, 200 * 3, NULL);
  vek_svp_free(svp);

  const VekPoint star[] = {{100, 10}, {153, 180}, {14, 75}, {186, 75}, {47, 180}};
  // The star stays uncleaned here, as in the C half; the rule passed to draw_aa decides what is
  // inside while drawing.
  vek::Svp raw = vek::to_svp(vek::polygon(star));
  vek::draw_aa({buf, 200, 200, 200 * 3, vek::Format::rgb8}, raw, VEK_WIND_RULE_NONZERO, 0x203a8c, 0xffffff);
  EXPECT_EQ(std::memcmp(buf, c_buf, sizeof buf), 0);
  vek::Svp shape = vek::fill(vek::polygon(star), VEK_WIND_RULE_ODDEVEN);
  // The centre is covered twice, an even number, so the odd-even shape has a hole there. The point
  // (100, 30) lies in the top arm, which at that height spans about 93.8 to 106.2, and is covered
  // once.
  EXPECT_FALSE(vek::contains(shape, {100, 110}));
  EXPECT_TRUE(vek::contains(shape, {100, 30}));
}

TEST(CxxRender, ScanlinesAreTheIteratorsOfTheCInterface) {
  vek::Svp s = vek::fill(vek::circle(10, 8, 6.3));
  std::vector<std::vector<int>> c_rows, cxx_rows, iter_rows;
  // The lambda captures nothing, so it converts to the plain function pointer the C renderer
  // takes, and the rows arrive through data instead. Each row is stored as y, start, then pairs of
  // x and delta, the layout that the two C++ variants below repeat so the vectors can be compared
  // whole.
  auto record = [](void *data, int y, int start, VekSvpRenderAAStep *steps, int n) {
    std::vector<int> row = {y, start};
    for (int i = 0; i < n; i++) row.push_back(steps[i].x), row.push_back(steps[i].delta);
    static_cast<std::vector<std::vector<int>> *>(data)->push_back(row);
  };
  vek_svp_render_aa(s.get(), 1, 0, 19, 17, record, &c_rows);
  vek::for_each_scanline(s, {1, 0, 19, 17}, [&](const vek::Scanline &line) {
    std::vector<int> row = {line.y, line.start};
    for (const VekSvpRenderAAStep &st : line.steps) row.push_back(st.x), row.push_back(st.delta);
    cxx_rows.push_back(row);
  });
  vek::CoverageIter it(s, {1, 0, 19, 17});
  // The iterator is advanced by hand, once for each of the 17 rows of the clip rectangle. The row
  // number stored is the one the iterator reports, so a scanline delivered out of order would show
  // up.
  for (int y = 0; y < 17; y++) {
    vek::Scanline line = it.step();
    std::vector<int> row = {line.y, line.start};
    for (const VekSvpRenderAAStep &st : line.steps) row.push_back(st.x), row.push_back(st.delta);
    iter_rows.push_back(row);
  }
  EXPECT_EQ(cxx_rows, c_rows);
  EXPECT_EQ(iter_rows, c_rows);
}

// The rule renderers fill a raw SVP (here a self-overlapping star straight
// from to_svp) under each rule, as their C functions do.
TEST(CxxRender, RuleRenderersAreTheCFunctions) {
  vek::PathBuilder pb;
  for (int i = 0; i < 5; i++) {
    double a = 2 * M_PI * ((2 * i) % 5) / 5 - M_PI / 2;
    vek::Point p{12 + 10 * std::cos(a), 11 + 10 * std::sin(a)};
    i == 0 ? pb.move_to(p) : pb.line_to(p);
  }
  vek::Svp raw = vek::to_svp(pb.close().vpath());
  const int w = 24, h = 22;
  for (VekWindRule rule :
       {VEK_WIND_RULE_NONZERO, VEK_WIND_RULE_INTERSECT, VEK_WIND_RULE_ODDEVEN, VEK_WIND_RULE_POSITIVE}) {
    std::vector<uint8_t> a(w * h * 3, 5), b(w * h * 3, 5);
    vek_rgb_svp_aa_rule(raw.get(), rule, 0, 0, w, h, 0x102030, 0xe0d0c0, a.data(), w * 3, nullptr);
    // Painted over the result of the call above, with the pointer moved down one row and right by
    // two pixels of 3 bytes. The sub-view starting at (2, 1) must reach the same address, and the
    // translucent colour makes the order of the two draws matter.
    vek_rgb_svp_alpha_rule(raw.get(), rule, 2, 1, w, h, 0x80c04080, a.data() + w * 3 + 6, w * 3);
    vek::ImageView img{b.data(), w, h, w * 3, vek::Format::rgb8};
    EXPECT_TRUE(vek::draw_aa(img, raw, rule, 0x102030, 0xe0d0c0));
    EXPECT_TRUE(vek::draw_alpha(img.sub({2, 1, w, h}), raw, rule, 0x80c04080));
    EXPECT_EQ(a, b);

    std::vector<uint8_t> ga(w * h), gb(w * h);
    vek_gray_svp_aa_rule(raw.get(), rule, 0, 0, w, h, ga.data(), w);
    EXPECT_TRUE(vek::draw_gray({gb.data(), w, h, w, vek::Format::gray8}, raw, rule));
    EXPECT_EQ(ga, gb);

    std::vector<std::vector<int>> c_rows, cxx_rows;
    auto record = [](void *data, int y, int start, VekSvpRenderAAStep *steps, int n) {
      std::vector<int> row = {y, start};
      for (int i = 0; i < n; i++) row.push_back(steps[i].x), row.push_back(steps[i].delta);
      static_cast<std::vector<std::vector<int>> *>(data)->push_back(row);
    };
    vek_svp_render_aa_rule(raw.get(), rule, 0, 0, w, h, record, &c_rows);
    vek::for_each_scanline(raw, rule, {0, 0, w, h}, [&](const vek::Scanline &line) {
      std::vector<int> row = {line.y, line.start};
      for (const VekSvpRenderAAStep &st : line.steps) row.push_back(st.x), row.push_back(st.delta);
      cxx_rows.push_back(row);
    });
    EXPECT_EQ(cxx_rows, c_rows);

    std::vector<uint8_t> pa(w * h * 3, 5), pbuf(w * h * 3, 5);
    // Three channels of 8 bits without alpha are the C spelling of an rgb8 view. No clear is
    // requested on either side, so the shape is painted over the initial value 5 in both buffers.
    VekRender *r = vek_render_new(0, 0, w, h, pa.data(), w * 3, 3, 8, VEK_ALPHA_NONE, nullptr);
    const uint16_t colour[3] = {0x2000, 0x8000, 0xffff};
    vek_render_image_solid(r, colour);
    vek_render_svp_rule(r, raw.get(), rule);
    // A painting invoke uses up the render, so r is not freed or touched afterwards. The builder
    // version does the same through a temporary, which is already empty when it is destroyed.
    vek_render_invoke(r);
    EXPECT_TRUE(
        vek::Render::into({pbuf.data(), w, h, w * 3, vek::Format::rgb8}).solid(colour).mask(raw, rule).invoke());
    EXPECT_EQ(pa, pbuf);
  }
}

TEST(CxxRender, PipelineBuilderPaintsAsTheCCalls) {
  vek::Svp disc = vek::fill(vek::circle(16, 12, 9));
  vek::Svp bar = vek::fill(vek::polygon(std::vector<VekPoint>{{0, 8}, {32, 8}, {32, 16}, {0, 16}}));
  const int w = 32, h = 24;
  std::vector<uint8_t> mask(w * h);
  // The values wrap at 256 and differ between neighbouring pixels, so a wrong stride or offset in
  // the mask would change the picture.
  for (int i = 0; i < w * h; i++) mask[i] = static_cast<uint8_t>(i * 7);

  // One pass per kind of image source: a solid colour, a linear gradient and a radial one. The
  // clear colour, opacity and three masks are the same each time, and the masks are added in the
  // same order on both sides.
  for (int kind = 0; kind < 3; kind++) {
    std::vector<uint8_t> a(w * h * 3, 9), b(w * h * 3, 9);
    // The C calls.
    VekRender *r = vek_render_new(0, 0, w, h, a.data(), w * 3, 3, 8, VEK_ALPHA_NONE, nullptr);
    vek_render_clear_rgb(r, 0x204080);
    vek_render_mask_solid(r, 0xc000);
    VekGradientStop stops[2] = {};
    stops[0].offset = 0;
    stops[1].offset = 1;
    // The C gradient stops take four 16-bit channels already multiplied by alpha. rgba16 does this
    // conversion, and the builder's stop_rgba, given the same packed colours, has to arrive at the
    // same values.
    auto s0 = vek::rgba16(0xff8000ff), s1 = vek::rgba16(0x2040c080);
    std::memcpy(stops[0].color, s0.data(), sizeof s0);
    std::memcpy(stops[1].color, s1.data(), sizeof s1);
    if (kind == 0) {
      // Bytes widen to 16 bits by repeating themselves: 0xff becomes 0xffff and 0x80 becomes
      // 0x8080. These are the values solid_rgb(0xff8000) must produce.
      const uint16_t c[3] = {0xffff, 0x8080, 0x0000};
      vek_render_image_solid(r, c);
    } else if (kind == 1) {
      // Position 0 at (2, 3), 1 at (30, 20).
      double dx = 28, dy = 17, l2 = dx * dx + dy * dy;
      // The position along the gradient is a * x + b * y + c, with the direction divided by its
      // squared length, 28 * 28 + 17 * 17 = 1073. At (2, 3) the terms cancel to 0, and at (30, 20)
      // they add up to 1073 / 1073 = 1.
      VekLinearGradient g = {dx / l2, dy / l2, -(dx / l2 * 2 + dy / l2 * 3), VEK_GRADIENT_REFLECT, 2, stops};
      vek_render_gradient_linear(r, &g);
    } else {
      // The matrix takes the centre (16, 12) to the origin and the radius 10 to 1. The focus (19,
      // 10) of the builder call then becomes ((19 - 16) / 10, (10 - 12) / 10) = (0.3, -0.2).
      VekRadialGradient g = {{1 / 10.0, 0, 0, 1 / 10.0, -16 / 10.0, -12 / 10.0}, 0.3, -0.2, 2, stops};
      vek_render_gradient_radial(r, &g);
    }
    vek_render_svp(r, disc.get());
    vek_render_svp(r, bar.get());
    vek_render_mask(r, 0, 0, w, h, mask.data(), w);
    vek_render_invoke(r);

    // The builder.
    vek::ImageView img{b.data(), w, h, w * 3, vek::Format::rgb8};
    vek::Render rb = vek::Render::into(img);
    rb.clear_rgb(0x204080).opacity(0xc000);
    if (kind == 0)
      rb.solid_rgb(0xff8000);
    else if (kind == 1)
      rb.gradient(vek::LinearGradient({2, 3}, {30, 20}, VEK_GRADIENT_REFLECT)
                      .stop_rgba(0, 0xff8000ff)
                      .stop_rgba(1, 0x2040c080));
    else
      rb.gradient(vek::RadialGradient({16, 12}, 10, {19, 10}).stop_rgba(0, 0xff8000ff).stop_rgba(1, 0x2040c080));
    rb.mask(disc).mask(bar).mask(vek::ConstImageView{mask.data(), w, h, w, vek::Format::gray8});
    EXPECT_TRUE(rb.invoke());
    EXPECT_EQ(a, b) << "kind " << kind;
  }
}

// Gray and RGBA destinations: one channel, and three with straight or
// premultiplied alpha.
TEST(CxxRender, PipelineIntoGrayAndRgbaViews) {
  vek::Svp disc = vek::fill(vek::circle(6, 5, 4.5));
  const int w = 12, h = 10;
  struct Case {
    vek::Format format;
    int n_chan;
    VekAlphaType alpha;
  };
  const Case cases[] = {{vek::Format::gray8, 1, VEK_ALPHA_NONE},
                        {vek::Format::rgba8, 3, VEK_ALPHA_STRAIGHT},
                        {vek::Format::rgba8_premultiplied, 3, VEK_ALPHA_PREMULTIPLIED}};
  const uint16_t clear[4] = {0x1000, 0x2000, 0x3000, 0x8000}, colour[3] = {0xffff, 0x4000, 0x0};
  for (const Case &c : cases) {
    const int bpp = vek::bytes_per_pixel(c.format);
    std::vector<uint8_t> a(w * h * bpp, 3), b(w * h * bpp, 3);
    VekRender *r = vek_render_new(0, 0, w, h, a.data(), w * bpp, c.n_chan, 8, c.alpha, nullptr);
    // A clear colour holds one value per channel followed by alpha. The one-channel case starts
    // two entries in and so reads 0x3000 as gray and 0x8000 as alpha; the others use all four.
    vek_render_clear(r, c.n_chan == 1 ? clear + 2 : clear);
    vek_render_image_solid(r, colour);
    vek_render_svp(r, disc.get());
    vek_render_invoke(r);
    vek::Render rb = vek::Render::into({b.data(), w, h, w * bpp, c.format});
    // The spans carry their lengths, 2 or 4 values for clear and 1 or 3 for solid, matching what
    // the format of the view calls for.
    rb.clear(std::span(clear).subspan(c.n_chan == 1 ? 2 : 0)).solid(std::span(colour, c.n_chan)).mask(disc);
    EXPECT_TRUE(rb.invoke());
    EXPECT_EQ(a, b) << bpp;
  }
  // A colour shorter than the render's pixel is refused, not read past.
  std::vector<uint8_t> buf(w * h * 4, 3);
  vek::Render r = vek::Render::into({buf.data(), w, h, w * 4, vek::Format::rgba8});
  // An rgba8 render needs four values to clear and three for a solid colour, and each span is one
  // short. The fields checked below must still be in their unset state.
  r.clear(std::span(clear, 3)).solid(std::span(colour, 2));
  EXPECT_EQ(r->clear_requested, 0);
  EXPECT_EQ(r->image_source, nullptr);
}

TEST(CxxRender, Rgba16PremultipliesOnTheSixteenBitScale) {
  static_assert(vek::rgba16(0xffffffff) == std::array<uint16_t, 4>{0xffff, 0xffff, 0xffff, 0xffff});
  static_assert(vek::rgba16(0xff000000) == std::array<uint16_t, 4>{0, 0, 0, 0});
  // Alpha is the low byte: 0x80 widens to 0x8080. Full green therefore premultiplies to exactly
  // 0x8080, while red 0x80 comes to about 16512.5 and blue 0x40 to about 8256.25; the tolerance of
  // 1 below leaves the rounding direction open.
  constexpr auto half = vek::rgba16(0x80ff4080);
  static_assert(half[3] == 0x8080 && half[1] == 0x8080);
  EXPECT_NEAR(half[0], 0x8080 * (0x80 / 255.0), 1);
  EXPECT_NEAR(half[2], 0x8080 * (0x40 / 255.0), 1);
}

// ---- Images -----------------------------------------------------------------

TEST(CxxImage, AffineDrawingIsTheCFunctions) {
  const int sw = 5, sh = 4, w = 20, h = 16;
  std::vector<uint8_t> rgb(sw * sh * 3), rgba(sw * sh * 4), alpha(sw * sh), bits(sh);
  for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<uint8_t>(i * 13);
  for (size_t i = 0; i < rgba.size(); i++) rgba[i] = static_cast<uint8_t>(i * 29 + 3);
  for (size_t i = 0; i < alpha.size(); i++) alpha[i] = static_cast<uint8_t>(i * 41);
  // Each row of the bitmap is a single byte, eight pixels wide, and shifting the pattern right by
  // one more bit per row makes all four rows different.
  for (int i = 0; i < sh; i++) bits[i] = static_cast<uint8_t>(0xa5 >> i);
  // Scales first, then rotates, then moves the result to (6, 1), following the left-to-right order
  // of products.
  vek::Affine m = vek::Affine::scale(2.5) * vek::Affine::rotate(25) * vek::Affine::translate(6, 1);
  // Gives both calls their own buffer with the same background of 50 and compares them whole, so
  // pixels outside the transformed image must also stay untouched. The C calls name the nearest
  // filter and a null gamma, and the C++ calls leave both out, which pins the defaults.
  auto run = [&](auto c_call, auto cxx_call) {
    std::vector<uint8_t> a(w * h * 3, 50), b(w * h * 3, 50);
    c_call(a.data());
    EXPECT_TRUE(cxx_call(vek::ImageView{b.data(), w, h, w * 3, vek::Format::rgb8}));
    EXPECT_EQ(a, b);
  };
  run(
      [&](uint8_t *d) {
        vek_rgb_affine(d, 0, 0, w, h, w * 3, rgb.data(), sw, sh, sw * 3, m.m, VEK_FILTER_NEAREST, nullptr);
      },
      [&](const vek::ImageView &v) {
        return vek::draw_image(v, vek::ConstImageView{rgb.data(), sw, sh, sw * 3, vek::Format::rgb8}, m);
      });
  // The call has the same shape as the one before, and the format of the source view alone must
  // steer it to the C function that blends with alpha.
  run(
      [&](uint8_t *d) {
        vek_rgb_rgba_affine(d, 0, 0, w, h, w * 3, rgba.data(), sw, sh, sw * 4, m.m, VEK_FILTER_NEAREST, nullptr);
      },
      [&](const vek::ImageView &v) {
        return vek::draw_image(v, vek::ConstImageView{rgba.data(), sw, sh, sw * 4, vek::Format::rgba8}, m);
      });
  run(
      [&](uint8_t *d) {
        vek_rgb_a_affine(d, 0, 0, w, h, w * 3, alpha.data(), sw, sh, sw, 0x30c060, m.m, VEK_FILTER_NEAREST, nullptr);
      },
      [&](const vek::ImageView &v) {
        return vek::draw_mask_image(v, vek::ConstImageView{alpha.data(), sw, sh, sw, vek::Format::gray8}, 0x30c060, m);
      });
  run(
      [&](uint8_t *d) {
        vek_rgb_bitmap_affine(d, 0, 0, w, h, w * 3, bits.data(), 8, sh, 1, 0xff2010c0, m.m, VEK_FILTER_NEAREST,
                              nullptr);
      },
      [&](const vek::ImageView &v) { return vek::draw_bitmap(v, bits.data(), 8, sh, 1, 0xff2010c0, m); });
  // Borrows the vector's bytes without copying. The vector is declared earlier and so outlives pb,
  // which is what a borrowed buffer needs.
  vek::PixBuf pb = vek::PixBuf::borrow_rgba(rgba.data(), sw, sh, sw * 4);
  run([&](uint8_t *d) { vek_rgb_pixbuf_affine(d, 0, 0, w, h, w * 3, pb.get(), m.m, VEK_FILTER_NEAREST, nullptr); },
      [&](const vek::ImageView &v) { return vek::draw_pixbuf(v, pb.get(), m); });
  run(
      [&](uint8_t *d) {
        vek_rgb_rgba_affine(d, 0, 0, w, h, w * 3, rgba.data(), sw, sh, sw * 4, m.m, VEK_FILTER_NEAREST, nullptr);
      },
      [&](const vek::ImageView &v) { return vek::draw_image(v, pb.view(), m); });
}

// ---- Microtile arrays -------------------------------------------------------

TEST(CxxUta, ArraysAndRectangleListsAreTheCFunctions) {
  vek::Vpath c = vek::circle(70, 50, 40);
  vek::Svp s = vek::fill(c);
  const VekIRect box = {5, 7, 90, 33};
  vek::Uta from_rect = vek::Uta::from(vek::IRect(box)), from_path = vek::Uta::from(c), from_svp = vek::Uta::from(s);
  // These three are raw C records, kept until the union below has read them and freed in the loop
  // after it. They are in the same order as xu, so one index pairs each C result with its C++
  // counterpart.
  VekUta *cu[3] = {vek_uta_from_irect(&box), vek_uta_from_vpath(c.get()), vek_uta_from_svp(s.get())};
  const vek::Uta *xu[3] = {&from_rect, &from_path, &from_svp};
  for (int k = 0; k < 3; k++) {
    const VekUta *a = cu[k], *b = xu[k]->get();
    ASSERT_TRUE(a && b);
    // The product bounds the memcmp that follows, so it must agree before the tiles are read.
    ASSERT_EQ(a->width * a->height, b->width * b->height);
    EXPECT_EQ(std::memcmp(a->tiles, b->tiles, sizeof(VekUtaBbox) * a->width * a->height), 0);
    int n = 0;
    // The C function returns a malloc'd array and its length through n, and this test has to free
    // it. RectList carries both, which is why it can be used in a range loop.
    VekIRect *rects = vek_rect_list_from_uta(a, 64, 48, &n);
    vek::RectList list = xu[k]->rects(64, 48);
    ASSERT_EQ(list.size(), static_cast<size_t>(n));
    size_t i = 0;
    for (const VekIRect &r : list) EXPECT_EQ(vek::IRect(r), vek::IRect(rects[i++]));
    std::free(rects);
  }
  VekUta *cunion = vek_uta_union(cu[0], cu[2]);
  vek::Uta un = from_rect | from_svp;
  ASSERT_EQ(un->width * un->height, cunion->width * cunion->height);
  EXPECT_EQ(std::memcmp(un->tiles, cunion->tiles, sizeof(VekUtaBbox) * un->width * un->height), 0);
  vek_uta_free(cunion);
  for (VekUta *u : cu) vek_uta_free(u);

  // add_line widens the tiles as vek_uta_add_line does.
  vek::Uta t = vek::Uta::coords(0, 0, 100, 100);
  VekUta *ct = vek_uta_new_coords(0, 0, 100, 100);
  t.add_line(3.5, 4, 90, 61.25);
  // The last two arguments, a null pointer and 0, are ones the wrapper doesn't expose; add_line
  // has to behave as if they were passed like this.
  vek_uta_add_line(ct, 3.5, 4, 90, 61.25, nullptr, 0);
  EXPECT_EQ(std::memcmp(t->tiles, ct->tiles, sizeof(VekUtaBbox) * ct->width * ct->height), 0);
  vek_uta_free(ct);
  // tiles() counts in whole tiles, so going from 0 to 3 gives a width of 3, whereas coords() above
  // takes positions in pixels.
  EXPECT_EQ(vek::Uta::tiles(0, 0, 3, 2)->width, 3);
}

} // namespace
