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

#include <cstring>

#include "vek_rgb.h"
#include "vek_svp_render_aa.h"
#include "vek_svp_render_aa_private.h"

namespace {

// 16.16 rounding bias of the table interpolation.
constexpr int64_t kHalf = 0x8000;

// The colour of coverage index i, one channel at a time (see
// fill_channel): v0 + i * d in 16.16, through the gamma tables when given.
struct ColourRecipe {
  int64_t v0[3], d[3]; // red, green, blue
  const VekAlphaGamma *alphagamma;
  int colour(int i) const {
    int rgb = 0;
    for (int c = 0; c < 3; c++) {
      int64_t v = v0[c] + i * d[c];
      int byte = alphagamma ? alphagamma->from_linear[v >> 16] : static_cast<int>((v >> 16) & 0xff);
      rgb |= byte << (16 - 8 * c);
    }
    return rgb;
  }
};

struct RgbSvpData {
  // 0xRRGGBB, or -1 for an entry not computed yet: a small shape uses a
  // few entries, and computing all 256 would cost more than drawing it.
  int color_table[256];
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

// The callbacks take a map of the coverage sum: the plain sum, or the sum
// under a winding rule.
struct PlainSum {
  uint32_t operator()(uint32_t sum) const { return sum; }
};
template <int kRule> struct RuleSum {
  uint32_t operator()(uint32_t sum) const { return vek_rule_sum<kRule>(sum); }
};

template <typename Map>
void vek_rgb_svp_callback(void *callback_data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  auto *data = static_cast<RgbSvpData *>(callback_data);
  uint8_t *row = vek_buffer_row(data->buf, data->rowstride, data->y0, y);
  int *table = data->color_table;
  vek_svp_render_aa_runs(data->x0, data->x1, start, steps, n_steps, [=](ptrdiff_t offset, int n, uint32_t sum) {
    const int k = vek_coverage_index(Map{}(sum));
    int rgb = table[k];
    if (rgb < 0) rgb = table[k] = data->recipe.colour(k);
    uint8_t *p = row + offset * 3;
    if (n == 1) { // an edge pixel, the most common run of a small shape
      p[0] = static_cast<uint8_t>(rgb >> 16);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb);
      return;
    }
    vek_rgb_fill_run(p, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), n);
  });
}

// Translucent colour: runs of index 0 are skipped without touching memory.
template <typename Map>
void vek_rgb_svp_alpha_callback(void *callback_data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  auto *data = static_cast<RgbSvpAlphaData *>(callback_data);
  uint8_t *row = vek_buffer_row(data->buf, data->rowstride, data->y0, y);
  vek_svp_render_aa_runs(data->x0, data->x1, start, steps, n_steps, [=](ptrdiff_t offset, int n, uint32_t sum) {
    int k = vek_coverage_index(Map{}(sum));
    if (k != 0) vek_rgb_run_alpha(row + offset * 3, data->r, data->g, data->b, data->opacity_table[k], n);
  });
}

// Opaque colour: the coverage is not reduced modulo 256, so a run covered
// once or more (or with the opposite orientation: a negative sum) is filled.
// A rule's sums lie within 0 .. 255 levels.
template <typename Map>
void vek_rgb_svp_alpha_opaque_callback(void *callback_data, int y, int start, VekSvpRenderAAStep *steps, int n_steps) {
  auto *data = static_cast<RgbSvpAlphaData *>(callback_data);
  uint8_t *row = vek_buffer_row(data->buf, data->rowstride, data->y0, y);
  vek_svp_render_aa_runs(data->x0, data->x1, start, steps, n_steps, [=](ptrdiff_t offset, int n, uint32_t sum) {
    uint32_t v = Map{}(sum) >> 16;
    if (v == 0) return;
    if (v < 255)
      vek_rgb_run_alpha(row + offset * 3, data->r, data->g, data->b, data->opacity_table[v], n);
    else
      vek_rgb_fill_run(row + offset * 3, data->r, data->g, data->b, n);
  });
}

// The colour recipe of vek_rgb_svp_aa, and its table with no entry yet.
void fill_color_table(RgbSvpData &data, uint32_t fg_color, uint32_t bg_color, const VekAlphaGamma *alphagamma) {
  data.recipe.alphagamma = alphagamma;
  // Red is fg >> 16 unmasked, so a colour with a top byte beyond 0 gives
  // other reds (never an out-of-range access: the gamma path masks it).
  set_channel(data.recipe, 0, bg_color >> 16, fg_color >> 16);
  set_channel(data.recipe, 1, (bg_color >> 8) & 0xff, (fg_color >> 8) & 0xff);
  set_channel(data.recipe, 2, bg_color & 0xff, fg_color & 0xff);
  std::memset(data.color_table, 0xff, sizeof data.color_table);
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
  fill_color_table(data, fg_color, bg_color, alphagamma);
  set_area(data, buf, rowstride, x0, x1, y0);
  vek_svp_render_aa(svp, x0, y0, x1, y1, vek_rgb_svp_callback<PlainSum>, &data);
}

void vek_rgb_svp_aa_rule(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, uint32_t fg_color,
                         uint32_t bg_color, uint8_t *buf, int rowstride, const VekAlphaGamma *alphagamma) {
  if (!vek_wind_rule_valid(rule)) {
    vek_warn("vek_rgb_svp_aa_rule: rule = %d, not a winding rule\n", static_cast<int>(rule));
    return;
  }
  if (x1 <= x0 || y1 <= y0) return;
  RgbSvpData data{};
  fill_color_table(data, fg_color, bg_color, alphagamma);
  set_area(data, buf, rowstride, x0, x1, y0);
  vek_with_rule(rule, [&](auto r) {
    vek_svp_render_aa(svp, x0, y0, x1, y1, vek_rgb_svp_callback<RuleSum<decltype(r)::value>>, &data);
  });
}

void vek_rgb_svp_alpha(const VekSvp *svp, int x0, int y0, int x1, int y1, uint32_t rgba, uint8_t *buf, int rowstride) {
  if (x1 <= x0 || y1 <= y0) return;
  RgbSvpAlphaData data{};
  const int a = fill_opacity_table(data, rgba);
  set_area(data, buf, rowstride, x0, x1, y0);
  vek_svp_render_aa(svp, x0, y0, x1, y1,
                    a == 255 ? vek_rgb_svp_alpha_opaque_callback<PlainSum> : vek_rgb_svp_alpha_callback<PlainSum>,
                    &data);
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
    vek_svp_render_aa(svp, x0, y0, x1, y1,
                      a == 255 ? vek_rgb_svp_alpha_opaque_callback<Map> : vek_rgb_svp_alpha_callback<Map>, &data);
  });
}
