// Dashing of polylines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libvek.h"

namespace {

// Each test builds a terminated path from a list of elements, runs it through vek_vpath_dash and
// judges what comes back: the exact elements, the warning text, the element count or the total
// drawn length. Most go through dash(), which builds the source, calls the library, copies the
// result into a vector and frees both arrays. The unusable-pattern test makes the call itself,
// because its entry count must be able to disagree with the array. The random test checks the
// result against drawn_length(), a separate walk that knows only the arc length.
struct El {
  VekPathCode code;
  double x, y;
};

constexpr VekPathCode M = VEK_MOVETO, O = VEK_MOVETO_OPEN, L = VEK_LINETO;

VekVpath *make_vpath(const std::vector<El> &els) {
  // A null array with zero count and capacity is a valid start; the add call allocates and grows
  // it through these three addresses. The caller must release the result with std::free.
  VekVpath *p = nullptr;
  int n = 0, cap = 0;
  for (const El &e : els) vek_vpath_add_point(&p, &n, &cap, e.code, e.x, e.y);
  // Added even when els is empty, so the library gets an array it can walk to an end.
  vek_vpath_add_point(&p, &n, &cap, VEK_END, 0, 0);
  return p;
}

std::vector<El> elements(const VekVpath *p) {
  std::vector<El> out;
  // The terminator is the only bound, so p must contain a VEK_END.
  for (int i = 0; p[i].code != VEK_END; i++) out.push_back({p[i].code, p[i].x, p[i].y});
  return out;
}

// Dashes `path`; checks the terminator and returns the elements before it.
std::vector<El> dash(const std::vector<El> &path, std::vector<double> lengths, double offset) {
  VekVpath *src = make_vpath(path);
  // d borrows the storage of lengths, which was passed by value and outlives the call.
  VekVpathDash d = {offset, static_cast<int>(lengths.size()), lengths.data()};
  VekVpath *out = vek_vpath_dash(src, &d);
  std::vector<El> e = elements(out);
  // elements() stopped at the terminator, so e.size() is its index in out.
  EXPECT_EQ(out[e.size()].x, 0);
  EXPECT_EQ(out[e.size()].y, 0);
  std::free(out);
  std::free(src);
  return e;
}

std::string show(const std::vector<El> &e) {
  std::ostringstream s;
  for (const El &x : e)
    s << (x.code == M ? "M" : x.code == O ? "O" : x.code == L ? "L" : "?") << x.x << "," << x.y << " ";
  return s.str();
}

// Coordinates are compared without tolerance, so worked cases need values that come out exact; an
// element with a NaN never equals itself.
bool operator==(const El &a, const El &b) { return a.code == b.code && a.x == b.x && a.y == b.y; }

TEST(Dash, WorkedCases) {
  // The offset is how far into the pattern the path begins. With {10, 5} and offset 12, the first
  // dash is used up and 2 of the gap's 5 units are gone, so drawing starts at x = 3. Offset 42 is
  // two cycles of 15 plus 12 and gives the same result. Offset -4 makes the first dash 10 + 4 = 14
  // long.
  struct Case {
    const char *what;
    std::vector<El> path;
    std::vector<double> lengths;
    double offset;
    std::vector<El> want;
  } cases[] = {
      {"empty path", {}, {10, 5}, 0, {}},
      {"gap ending at the path's end starts no dash",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 5},
       0,
       {{O, 0, 0}, {L, 10, 0}, {O, 15, 0}, {L, 25, 0}}},
      {"one unit more starts a dash",
       {{O, 0, 0}, {L, 31, 0}},
       {10, 5},
       0,
       {{O, 0, 0}, {L, 10, 0}, {O, 15, 0}, {L, 25, 0}, {O, 30, 0}, {L, 31, 0}}},
      {"offset 12 starts in the gap",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 5},
       12,
       {{O, 3, 0}, {L, 13, 0}, {O, 18, 0}, {L, 28, 0}}},
      {"whole cycles of offset change nothing",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 5},
       42,
       {{O, 3, 0}, {L, 13, 0}, {O, 18, 0}, {L, 28, 0}}},
      {"negative offset lengthens the first dash",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 5},
       -4,
       {{O, 0, 0}, {L, 14, 0}, {O, 19, 0}, {L, 29, 0}}},
      {"dash over a vertex keeps the vertex",
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 10}},
       {15, 100},
       0,
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 5}}},
      {"entry ending on a vertex switches on the next segment",
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 10}},
       {10, 2},
       0,
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 0}, {O, 10, 2}, {L, 10, 10}}},
      {"closed square inside the first dash is copied, still closed",
       {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 10}, {L, 0, 0}},
       {40, 5},
       0,
       {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 10}, {L, 0, 0}}},
      {"closed square inside a gap is dropped",
       {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 10}, {L, 0, 0}},
       {1, 100},
       1,
       {}},
      {"closed square longer than the dash opens at its start",
       {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 10}, {L, 0, 0}},
       {25, 10},
       0,
       {{O, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 5, 10}, {O, 0, 5}, {L, 0, 0}}},
      {"single point, pattern on", {{O, 5, 5}}, {10, 5}, 0, {{O, 5, 5}}},
      {"single point, pattern off", {{O, 5, 5}}, {10, 5}, 11, {}},
      {"every subpath restarts the pattern",
       {{O, 0, 0}, {L, 12, 0}, {O, 0, 1}, {L, 12, 1}},
       {10, 5},
       0,
       {{O, 0, 0}, {L, 10, 0}, {O, 0, 1}, {L, 10, 1}}},
      {"zero entry inside: zero-length gap",
       {{O, 0, 0}, {L, 30, 0}},
       {10, 0, 5, 5},
       0,
       {{O, 0, 0}, {L, 10, 0}, {O, 10, 0}, {L, 15, 0}, {O, 20, 0}, {L, 30, 0}}},
      {"zero entry first is skipped at the start only; odd count swaps roles",
       {{O, 0, 0}, {L, 30, 0}},
       {0, 10, 5},
       0,
       {{O, 10, 0}, {L, 15, 0}, {O, 15, 0}, {L, 25, 0}}},
      {"odd count: second pass swaps on and off",
       {{O, 0, 0}, {L, 60, 0}},
       {10, 5, 5},
       0,
       {{O, 0, 0},
        {L, 10, 0},
        {O, 15, 0},
        {L, 20, 0},
        {O, 30, 0},
        {L, 35, 0},
        {O, 40, 0},
        {L, 50, 0},
        {O, 55, 0},
        {L, 60, 0}}},
  };
  for (const Case &c : cases) {
    std::vector<El> got = dash(c.path, c.lengths, c.offset);
    EXPECT_EQ(got, c.want) << c.what << "\n got: " << show(got) << "\nwant: " << show(c.want);
  }
}

TEST(Dash, UnusablePatternsWarnAndReturnTheSolidPath) {
  std::vector<El> path = {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 0}, {O, 3, 3}, {L, 4, 4}};
  struct Case {
    const char *what;
    std::vector<double> lengths;
    // Kept apart from the vector's size, which could not express a count of -3.
    int n_lengths;
    double offset;
  } cases[] = {
      {"no entries", {5}, 0, 0},  {"negative count", {5}, -3, 0}, {"negative entry", {5, -1, 5}, 3, 0},
      {"all zero", {0, 0}, 2, 0}, {"NaN entry", {5, NAN}, 2, 0},  {"infinite offset", {5, 5}, 2, INFINITY},
  };
  VekVpath *src = make_vpath(path);
  for (const Case &c : cases) {
    // data() on the const case would give a pointer to const; the copy gives a writable one.
    std::vector<double> lengths = c.lengths;
    VekVpathDash d = {c.offset, c.n_lengths, lengths.data()};
    testing::internal::CaptureStderr();
    VekVpath *out = vek_vpath_dash(src, &d);
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the very start, so the message must begin with this
    // prefix.
    EXPECT_EQ(err.rfind("vek_vpath_dash: ", 0), 0u) << c.what << ": " << err;
    EXPECT_EQ(err.back(), '\n') << c.what;
    EXPECT_EQ(elements(out), path) << c.what;
    std::free(out);
  }
  std::free(src);
}

// Doubles near 1e18 are 128 apart, so taking off 10 or 5 at a time would round back to the same
// value and never finish.
TEST(Dash, HugeOffsetIsReducedByWholeCycles) {
  // 1e18 = 15 * 66666666666666666 + 10: the state of offset 10.
  EXPECT_EQ(dash({{O, 0, 0}, {L, 30, 0}}, {10, 5}, 1e18), dash({{O, 0, 0}, {L, 30, 0}}, {10, 5}, 10));
  // Odd count: a cycle is two passes, 2 * 15; 1e18 = 30 * 33333333333333333 + 10.
  EXPECT_EQ(dash({{O, 0, 0}, {L, 30, 0}}, {10, 2, 3}, 1e18), dash({{O, 0, 0}, {L, 30, 0}}, {10, 2, 3}, 10));
}

TEST(Dash, NonFiniteCoordinatesTerminate) {
  double inf = INFINITY, nan = std::nan("");
  // The third path has finite coordinates, but its first segment spans 2e308, which overflows to
  // infinity.
  std::vector<std::vector<El>> paths = {
      {{O, 0, 0}, {L, inf, 0}, {L, 5, 5}, {L, 30, 5}},
      {{O, 0, 0}, {L, nan, 0}, {L, 5, 5}, {L, 30, 5}},
      {{O, -1e308, 0}, {L, 1e308, 0}, {L, 1e308, 30}},
  };
  for (const auto &p : paths) {
    std::vector<El> got = dash(p, {3, 2}, 0);
    // A loose ceiling: the finite stretches are about 30 units at most, and a cycle of 5 adds
    // roughly two elements.
    EXPECT_LT(got.size(), 40u) << show(got);
  }
}

// Length of the part of [0, total] that the pattern draws, walking the
// pattern along the arc length (not per segment).
double drawn_length(double total, const std::vector<double> &lengths, double offset) {
  bool on = true;
  size_t index = 0;
  double phase = offset;
  // An offset that exactly uses up an entry moves on to the next, which also skips leading zero
  // entries. The loop needs a positive total to end. A negative offset never enters it.
  while (phase >= lengths[index]) {
    on = !on;
    phase -= lengths[index];
    index = (index + 1) % lengths.size();
  }
  // A negative phase lengthens the first entry. For total 30, {10, 5} and offset 12, the walk
  // starts off with 3 left, then draws 3 to 13 and 18 to 28, giving 20.
  double s = 0, drawn = 0, len = lengths[index] - phase;
  while (s < total) {
    double e = std::min(total, s + len);
    if (on) drawn += e - s;
    s = e;
    // The state flips per entry instead of following the index, so an odd count swaps dashes and
    // gaps on the second pass. A zero entry adds no length but still flips.
    on = !on;
    index = (index + 1) % lengths.size();
    len = lengths[index];
  }
  return drawn;
}

TEST(Dash, DrawnLengthMatchesPatternWalk) {
  for (unsigned seed = 1; seed <= 300; seed++) {
    // A fresh generator per seed lets a failure be repeated from the seed in its message.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(-50, 50), entry(0, 8);
    std::vector<double> lengths(1 + rng() % 5);
    // About one entry in seven is exactly zero, a value the continuous distribution would hardly
    // ever produce.
    for (double &l : lengths) l = rng() % 7 == 0 ? 0 : entry(rng);
    lengths[0] += 0.5; // a positive total
    double offset = std::uniform_real_distribution<double>(-5, 40)(rng);
    std::vector<El> path;
    double expected = 0;
    int n_sub = 1 + rng() % 3;
    for (int k = 0; k < n_sub; k++) {
      int n = 1 + rng() % 6;
      double total = 0, x = coord(rng), y = coord(rng);
      path.push_back({rng() % 2 ? M : O, x, y});
      for (int i = 0; i < n; i++) {
        double nx = coord(rng), ny = coord(rng);
        total += std::hypot(nx - x, ny - y);
        // The braces evaluate left to right, storing the new point and making it the start of the
        // next segment.
        path.push_back({L, x = nx, y = ny});
      }
      // Added per subpath because the pattern restarts at each one; walking the summed length once
      // would give a different answer.
      expected += drawn_length(total, lengths, offset);
    }
    std::vector<El> got = dash(path, lengths, offset);
    double drawn = 0;
    // Only linetos count, so the jumps between dashes add nothing. The first element has no
    // predecessor.
    for (size_t i = 1; i < got.size(); i++)
      if (got[i].code == L) drawn += std::hypot(got[i].x - got[i - 1].x, got[i].y - got[i - 1].y);
    // Cutting segment by segment rounds differently from one walk along the arc, hence the
    // relative tolerance; the added 1 keeps it above zero when nothing is drawn.
    EXPECT_NEAR(drawn, expected, 1e-9 * (1 + expected)) << "seed " << seed << " path " << show(path);
  }
}

} // namespace
