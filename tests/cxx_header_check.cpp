// Compiled on its own by each C++ compiler found, under -std=c++20 -Wall
// -Wextra -Werror -pedantic: the C++ layer must build warning-free in a
// consumer's strictest usual settings.  Never run, only compiled.
#include "libvek.hpp"

namespace {

// The value types work in constant expressions.
constexpr vek::Affine kFlip = vek::Affine::scale(1, -1) * vek::Affine::translate(0, 100);
static_assert((vek::Point{10, 10} * kFlip).y == 90);
static_assert((kFlip * kFlip.inverse()) == vek::Affine::identity());
static_assert((vek::DRect{0, 0, 10, 10} * kFlip) == vek::DRect{0, 90, 10, 100});
static_assert((vek::IRect{0, 0, 4, 4} | vek::IRect{}) == vek::IRect{0, 0, 4, 4});
static_assert(vek::inside(-1, VEK_WIND_RULE_ODDEVEN) && !vek::inside(1, VEK_WIND_RULE_INTERSECT));

// The owners are move-only.
static_assert(!std::is_copy_constructible_v<vek::Svp> && std::is_nothrow_move_constructible_v<vek::Svp>);
static_assert(!std::is_copy_assignable_v<vek::Render> && std::is_nothrow_move_assignable_v<vek::Render>);

} // namespace

// Instantiates the templates a consumer meets.
int cxx_header_check(unsigned char *buf) {
  const VekPoint pts[] = {{0, 0}, {10, 0}, {5, 8}};
  vek::Svp s = vek::fill(vek::polygon(pts));
  int rows = 0;
  vek::for_each_scanline(s, {0, 0, 10, 10}, [&rows](const vek::Scanline &) { rows++; });
  vek::for_each_scanline(s, VEK_WIND_RULE_ODDEVEN, {0, 0, 10, 10}, [&rows](const vek::Scanline &) { rows++; });
  vek::draw_aa({buf, 10, 10, 30, vek::Format::rgb8}, s, 0, 0xffffff);
  return rows + static_cast<int>(vek::PathBuilder().polygon(pts).vpath().elements().size());
}
