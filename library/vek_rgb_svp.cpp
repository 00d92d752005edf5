// Drawing SVPs into RGB buffers.
//
// Both renderers use a 256-entry table, indexed by the coverage index of a
// run (bits 16 to 23 of its coverage sum), and fill or blend whole runs:
//  - vek_rgb_svp_aa: colour_table[i] is the colour i/255 of the way from bg
//    to fg, interpolated per channel in 16.16 fixed point, in the 8-bit
//    space or, with an alpha gamma record, in its linear scale; entries are
//    computed when first used;
//  - vek_rgb_svp_alpha: opacity_table[i] is the blend opacity (0 .. 256) for
//    coverage i at the colour's opacity.
//
// The interpolation is carried in 64 bits: a linear scale of more than 15
// bits (gamma above 1.875) times 65536 does not fit an int.  For smaller
// scales every intermediate value fits 32 bits and the results are those of
// 32-bit arithmetic.
#include "vek_rgb_svp.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "vek_rgb.h"
#include "vek_svp_render_aa.h"
#include "vek_svp_render_aa_private.h"

namespace {

// 16.16 rounding bias of the table interpolation.
constexpr int64_t kHalf = 0x8000;

// The colour of coverage index i, one channel at a time (see
// fill_channel): v0 + i * d in 16.16, through the gamma tables when given.
// The colour is returned as a pixel word: its bytes in memory are red,
// green, blue and 0, so that one 4-byte copy writes the pixel (and a 0 into
// the next one's first byte).
struct ColourRecipe {
  int64_t v0[3], d[3]; // red, green, blue
  const VekAlphaGamma *alphagamma;
  uint32_t colour(int i) const {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int c = 0; c < 3; c++) {
      int64_t v = v0[c] + i * d[c];
      bytes[c] = static_cast<uint8_t>(alphagamma ? alphagamma->from_linear[v >> 16] : (v >> 16) & 0xff);
    }
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
};

// A colour table entry not computed yet: no pixel word has its fourth
// byte set.
constexpr uint32_t kNoColour = 0xffffffff;

struct RgbSvpData {
  // Pixel words, or kNoColour for an entry not computed yet: a tiny shape
  // uses a few entries, and computing all 256 would cost more than drawing
  // it (see fill_color_table).
  uint32_t color_table[256];
  bool table_complete; // no entry is kNoColour
  ColourRecipe recipe;
  uint8_t *buf; // pixel (x0, y0)
  int rowstride;
  int x0, x1, y0;
};

struct RgbSvpAlphaData {
  int opacity_table[256]; // 0 .. 256
  uint8_t r, g, b;
  uint8_t *buf; // pixel (x0, y0)
  int rowstride;
  int x0, x1, y0;
};

// One channel of the colour table.  bg and fg are the channel's values:
//   v = bg * 65536 + 0x8000,  d = ((fg - bg) * 65536) / 255 (truncated)
//   entry i: bits 16 to 23 of v + i * d
// With alpha gamma the channel values are first taken to the linear scale,
// and entry i is from_linear[(v + i * d) >> 16]; that index lies between
// to_linear[bg] and to_linear[fg] (255 * d differs from (fg - bg) * 65536 by
// less than 255, which the bias absorbs), so within the table.
void set_channel(ColourRecipe &recipe, int c, int64_t bg, int64_t fg) {
  if (recipe.alphagamma) {
    bg = recipe.alphagamma->to_linear[bg & 0xff];
    fg = recipe.alphagamma->to_linear[fg & 0xff];
  }
  recipe.v0[c] = bg * 65536 + kHalf;
  recipe.d[c] = ((fg - bg) * 65536) / 255;
}

// The run functions take a map of the coverage sum: the plain sum, or the sum
// under a winding rule.
struct PlainSum {
  uint32_t operator()(uint32_t sum) const { return sum; }
};
template <int kRule> struct RuleSum {
  uint32_t operator()(uint32_t sum) const { return vek_rule_sum<kRule>(sum); }
};

// The pixel word of a coverage sum.
inline uint32_t pixel_word(RgbSvpData &data, uint32_t sum) {
  const int k = vek_coverage_index(sum);
  uint32_t word = data.color_table[k];
  if (word == kNoColour) word = data.color_table[k] = data.recipe.colour(k);
  return word;
}

// The run function's state for one row of a renderer with data D.
template <typename D> struct RowRuns {
  using Data = D;
  Data &data;
  uint8_t *row;
  RowRuns(Data &d, int y) : data(d), row(vek_buffer_row(d.buf, d.rowstride, d.y0, y)) {}
};

// The runs of one row of vek_rgb_svp_aa: each run the colour of its
// coverage index.
template <typename Map> struct RgbRuns : RowRuns<RgbSvpData> {
  using RowRuns::RowRuns;
  void operator()(ptrdiff_t offset, int n, uint32_t sum) const {
    const uint32_t word = pixel_word(data, Map{}(sum));
    uint8_t *p = row + offset * 3;
    if (n == 1) { // an edge pixel, the most common run of a small shape
      std::memcpy(p, &word, 3);
      return;
    }
    uint8_t rgb[4];
    std::memcpy(rgb, &word, sizeof rgb);
    vek_rgb_fill_run(p, rgb[0], rgb[1], rgb[2], n);
  }
};

// A narrow window in column mode: pixel by pixel, with no test of where
// the coverage changes (in a small shape's bounding box nearly every
// column has an edge on some side, and a branch per column mispredicts
// more than the pixels cost).  Each pixel but the last is one 4-byte copy
// whose fourth byte the next pixel overwrites.  kComplete: the colour
// table has every entry, so no pixel tests for a missing one.
template <typename Map, bool kComplete>
void rgb_columns_callback(void *callback_data, int y, uint32_t start, uint32_t *cols) {
  auto &data = *static_cast<RgbSvpData *>(callback_data);
  uint8_t *p = vek_buffer_row(data.buf, data.rowstride, data.y0, y);
  const int w = static_cast<int>(static_cast<int64_t>(data.x1) - data.x0);
  auto word_of = [&](uint32_t sum) {
    return kComplete ? data.color_table[vek_coverage_index(Map{}(sum))] : pixel_word(data, Map{}(sum));
  };
  uint32_t sum = start;
  for (int c = 0; c < w - 1; c++, p += 3) {
    sum += cols[c];
    cols[c] = 0;
    const uint32_t word = word_of(sum);
    std::memcpy(p, &word, 4);
  }
  sum += cols[w - 1];
  cols[w - 1] = 0;
  const uint32_t word = word_of(sum);
  std::memcpy(p, &word, 3);
}

// Draws with RgbRuns<Map>, or in column mode pixel by pixel.
template <typename Map> void draw_rgb(const VekSvp *svp, int x0, int y0, int x1, int y1, RgbSvpData &data) {
  if (vek_svp_render_aa_use_columns(x0, x1))
    vek_svp_render_aa_columns(svp, x0, y0, x1, y1,
                              data.table_complete ? rgb_columns_callback<Map, true> : rgb_columns_callback<Map, false>,
                              &data);
  else
    vek_svp_render_aa_blocks(svp, x0, y0, x1, y1, vek_svp_render_aa_block_callback<RgbRuns<Map>>, &data);
}

// Translucent colour: runs of index 0 are skipped without touching memory.
template <typename Map> struct AlphaRuns : RowRuns<RgbSvpAlphaData> {
  using RowRuns::RowRuns;
  void operator()(ptrdiff_t offset, int n, uint32_t sum) const {
    int k = vek_coverage_index(Map{}(sum));
    if (k != 0) vek_rgb_run_alpha(row + offset * 3, data.r, data.g, data.b, data.opacity_table[k], n);
  }
};

// Opaque colour: the coverage is not reduced modulo 256, so a run covered
// once or more (or with the opposite orientation: a negative sum) is filled.
// A rule's sums lie within 0 .. 255 levels.
template <typename Map> struct OpaqueRuns : RowRuns<RgbSvpAlphaData> {
  using RowRuns::RowRuns;
  void operator()(ptrdiff_t offset, int n, uint32_t sum) const {
    uint32_t v = Map{}(sum) >> 16;
    if (v == 0) return;
    if (v < 255)
      vek_rgb_run_alpha(row + offset * 3, data.r, data.g, data.b, data.opacity_table[v], n);
    else
      vek_rgb_fill_run(row + offset * 3, data.r, data.g, data.b, n);
  }
};

// Windows of at least this many pixels get the whole colour table at once:
// a shape that size meets most of the 256 coverage indices along its
// edges, and each entry computed on first use costs a mispredicted branch.
constexpr int64_t kWholeTablePixels = 256;

// The colour recipe of vek_rgb_svp_aa, and its table: complete for a
// window of `pixels` pixels or more, otherwise with no entry yet.  The
// whole table steps v0 + i * d by repeated addition, the same integers.
void fill_color_table(RgbSvpData &data, uint32_t fg_color, uint32_t bg_color, const VekAlphaGamma *alphagamma,
                      int64_t pixels) {
  ColourRecipe &recipe = data.recipe;
  recipe.alphagamma = alphagamma;
  // Red is fg >> 16 unmasked, so a colour with a top byte beyond 0 gives
  // other reds (never an out-of-range access: the gamma path masks it).
  set_channel(recipe, 0, bg_color >> 16, fg_color >> 16);
  set_channel(recipe, 1, (bg_color >> 8) & 0xff, (fg_color >> 8) & 0xff);
  set_channel(recipe, 2, bg_color & 0xff, fg_color & 0xff);
  data.table_complete = pixels >= kWholeTablePixels && !alphagamma;
  if (!data.table_complete) {
    std::fill(data.color_table, data.color_table + 256, kNoColour);
    return;
  }
  if (std::endian::native == std::endian::little && recipe.v0[0] < (int64_t{256} << 16) &&
      recipe.v0[0] + 255 * recipe.d[0] < (int64_t{256} << 16)) {
    // Every value fits 32 bits (red within a byte, as green and blue are),
    // so the entries come from 32-bit products, which vectorize.
    const int32_t v0[3] = {static_cast<int32_t>(recipe.v0[0]), static_cast<int32_t>(recipe.v0[1]),
                           static_cast<int32_t>(recipe.v0[2])};
    const int32_t d[3] = {static_cast<int32_t>(recipe.d[0]), static_cast<int32_t>(recipe.d[1]),
                          static_cast<int32_t>(recipe.d[2])};
    for (int32_t i = 0; i < 256; i++)
      data.color_table[i] = static_cast<uint32_t>(((v0[0] + i * d[0]) >> 16) & 0xff) |
                            static_cast<uint32_t>(((v0[1] + i * d[1]) >> 16) & 0xff) << 8 |
                            static_cast<uint32_t>(((v0[2] + i * d[2]) >> 16) & 0xff) << 16;
    return;
  }
  int64_t v[3] = {recipe.v0[0], recipe.v0[1], recipe.v0[2]};
  for (int i = 0; i < 256; i++) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(v[0] >> 16), static_cast<uint8_t>(v[1] >> 16),
                              static_cast<uint8_t>(v[2] >> 16), 0};
    std::memcpy(&data.color_table[i], bytes, sizeof bytes);
    for (int c = 0; c < 3; c++) v[c] += recipe.d[c];
  }
}

// The colour and opacity table of vek_rgb_svp_alpha; returns the opacity.
int fill_opacity_table(RgbSvpAlphaData &data, uint32_t rgba) {
  data.r = static_cast<uint8_t>(rgba >> 24);
  data.g = static_cast<uint8_t>(rgba >> 16);
  data.b = static_cast<uint8_t>(rgba >> 8);
  const int a = static_cast<int>(rgba & 0xff);
  // d = a * 0x10101 / 255 rounded (66051 / 256 is 0x10101 / 255): the
  // opacity a / 255 in 16.16, scaled by 257 / 256 so that 255 * d reaches
  // 256 in the integer part for an opaque colour.
  const int d = (a * 66051 + 0x80) >> 8;
  for (int i = 0; i < 256; i++) data.opacity_table[i] = (0x8000 + i * d) >> 16;
  return a;
}

// The pixels of a window that is not empty.
int64_t window_pixels(int x0, int y0, int x1, int y1) {
  const int64_t w = static_cast<int64_t>(x1) - x0, h = static_cast<int64_t>(y1) - y0;
  return w > INT64_MAX / h ? INT64_MAX : w * h;
}

template <typename Data> void set_area(Data &data, uint8_t *buf, int rowstride, int x0, int x1, int y0) {
  data.buf = buf;
  data.rowstride = rowstride;
  data.x0 = x0;
  data.x1 = x1;
  data.y0 = y0;
}

} // namespace

void vek_rgb_svp_aa(const VekSvp *svp, int x0, int y0, int x1, int y1, uint32_t fg_color, uint32_t bg_color,
                    uint8_t *buf, int rowstride, const VekAlphaGamma *alphagamma) {
  if (x1 <= x0 || y1 <= y0) return;
  RgbSvpData data{};
  fill_color_table(data, fg_color, bg_color, alphagamma, window_pixels(x0, y0, x1, y1));
  set_area(data, buf, rowstride, x0, x1, y0);
  draw_rgb<PlainSum>(svp, x0, y0, x1, y1, data);
}

void vek_rgb_svp_aa_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, uint32_t fg_color,
                         uint32_t bg_color, uint8_t *buf, int rowstride, const VekAlphaGamma *alphagamma) {
  if (!vek_wind_rule_valid(rule)) {
    vek_warn("vek_rgb_svp_aa_rule: rule = %d, not a winding rule\n", static_cast<int>(rule));
    return;
  }
  if (x1 <= x0 || y1 <= y0) return;
  RgbSvpData data{};
  fill_color_table(data, fg_color, bg_color, alphagamma, window_pixels(x0, y0, x1, y1));
  set_area(data, buf, rowstride, x0, x1, y0);
  vek_with_rule(rule, [&](auto r) { draw_rgb<RuleSum<decltype(r)::value>>(svp, x0, y0, x1, y1, data); });
}

void vek_rgb_svp_alpha(const VekSvp *svp, int x0, int y0, int x1, int y1, uint32_t rgba, uint8_t *buf, int rowstride) {
  if (x1 <= x0 || y1 <= y0) return;
  RgbSvpAlphaData data{};
  const int a = fill_opacity_table(data, rgba);
  set_area(data, buf, rowstride, x0, x1, y0);
  if (a == 255)
    vek_svp_render_aa_draw<OpaqueRuns<PlainSum>>(svp, x0, y0, x1, y1, data);
  else
    vek_svp_render_aa_draw<AlphaRuns<PlainSum>>(svp, x0, y0, x1, y1, data);
}

void vek_rgb_svp_alpha_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, uint32_t rgba,
                            uint8_t *buf, int rowstride) {
  if (!vek_wind_rule_valid(rule)) {
    vek_warn("vek_rgb_svp_alpha_rule: rule = %d, not a winding rule\n", static_cast<int>(rule));
    return;
  }
  if (x1 <= x0 || y1 <= y0) return;
  RgbSvpAlphaData data{};
  const int a = fill_opacity_table(data, rgba);
  set_area(data, buf, rowstride, x0, x1, y0);
  vek_with_rule(rule, [&](auto r) {
    using Map = RuleSum<decltype(r)::value>;
    if (a == 255)
      vek_svp_render_aa_draw<OpaqueRuns<Map>>(svp, x0, y0, x1, y1, data);
    else
      vek_svp_render_aa_draw<AlphaRuns<Map>>(svp, x0, y0, x1, y1, data);
  });
}
