// The buffer mask source: clipping, storing and multiplying into mask_row,
// at depths 8 and 16.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "libvek.h"
#include "test_render_util.h"
#include "vek_render_private.h"

namespace {

struct MaskRect {
  int x0, y0, x1, y1;
  std::vector<uint8_t> bytes; // (x1 - x0) * (y1 - y0), row after row
};

// Renders x0 = 20 .. 26, y0 = 5 .. 8 (three rows) at the depth with the masks
// and returns mask_row of every row, as 16-bit values at depth 16.
std::vector<std::vector<uint32_t>> mask_rows(const std::vector<MaskRect> &masks, int depth = 8) {
  std::vector<uint8_t> dest(6 * 3 * 3 * 2);
  RenderLog log;
  VekRender *r = vek_render_new(20, 5, 26, 8, dest.data(), 36, 3, depth, VEK_ALPHA_NONE, nullptr);
  for (const MaskRect &m : masks) vek_render_mask(r, m.x0, m.y0, m.x1, m.y1, m.bytes.data(), m.x1 - m.x0);
  ProbeImage::attach(r, &log, VEK_IMAGE_SOURCE_COMPOSITES, 8, VEK_ALPHA_NONE);
  vek_render_invoke(r);
  std::vector<std::vector<uint32_t>> rows;
  for (const auto &bytes : log.mask_rows) {
    std::vector<uint32_t> row;
    for (size_t x = 0; x < 6; x++) {
      if (depth == 8) {
        row.push_back(bytes[x]);
      } else {
        uint16_t v;
        std::memcpy(&v, &bytes[2 * x], 2);
        row.push_back(v);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

MaskRect uniform(int x0, int y0, int x1, int y1, uint8_t v) {
  return {x0, y0, x1, y1, std::vector<uint8_t>(static_cast<size_t>((x1 - x0) * (y1 - y0)), v)};
}

using Rows = std::vector<std::vector<uint32_t>>;

TEST(RenderMask, OutsideTheRenderMeansNoCoverage) {
  const Rows zero(3, std::vector<uint32_t>(6, 0));
  EXPECT_EQ(mask_rows({uniform(10, 5, 20, 8, 255)}), zero);  // left of it
  EXPECT_EQ(mask_rows({uniform(26, 5, 30, 8, 255)}), zero);  // right of it
  EXPECT_EQ(mask_rows({uniform(20, 0, 26, 5, 255)}), zero);  // above it
  EXPECT_EQ(mask_rows({uniform(20, 8, 26, 12, 255)}), zero); // below it
  // A later mask outside the render clears what the first stored.
  EXPECT_EQ(mask_rows({uniform(20, 5, 26, 8, 255), uniform(0, 0, 5, 5, 255)}), zero);
}

TEST(RenderMask, ClipsToTheRenderAndZeroesAround) {
  // The mask starts 10 columns left of the render and 2 rows above it:
  // the render's first column reads the mask's eleventh.
  MaskRect m{10, 3, 24, 7, {}};
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 14; x++) m.bytes.push_back(static_cast<uint8_t>(16 * y + x));
  const Rows want = {{42, 43, 44, 45, 0, 0}, {58, 59, 60, 61, 0, 0}, {0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(mask_rows({m}), want);
  // Inside on the left too, multiplied into a full first mask.
  MaskRect inner{22, 6, 24, 7, {200, 100}};
  EXPECT_EQ(mask_rows({uniform(20, 5, 26, 8, 255), inner}),
            (Rows{{0, 0, 0, 0, 0, 0}, {0, 0, 200, 100, 0, 0}, {0, 0, 0, 0, 0, 0}}));
}

TEST(RenderMask, LaterMasksMultiply) {
  const auto full = uniform(20, 5, 26, 8, 255), half = uniform(20, 5, 26, 8, 128), none = uniform(20, 5, 26, 8, 0);
  EXPECT_EQ(mask_rows({full, full}), Rows(3, std::vector<uint32_t>(6, 255)));
  EXPECT_EQ(mask_rows({full, half}), Rows(3, std::vector<uint32_t>(6, 128)));
  EXPECT_EQ(mask_rows({half, half}), Rows(3, std::vector<uint32_t>(6, 64)));
  EXPECT_EQ(mask_rows({half, none}), Rows(3, std::vector<uint32_t>(6, 0)));
  // The product is d * m / 255 rounded to nearest for every pair.
  for (uint32_t d = 0; d < 256; d++)
    for (uint32_t m = 0; m < 256; m++) ASSERT_EQ(vek_render_mask_mul8(d, m), (2 * d * m + 255) / 510) << d << " " << m;
}

// At depth 16 mask_row holds 16-bit samples: a mask byte m stands for
// m * 257, and later masks multiply on the 16-bit scale.
TEST(RenderMask, SixteenBitMaskRow) {
  EXPECT_EQ(mask_rows({uniform(20, 5, 23, 8, 128)}, 16),
            Rows(3, std::vector<uint32_t>{0x8080, 0x8080, 0x8080, 0, 0, 0}));
  EXPECT_EQ(mask_rows({uniform(20, 5, 26, 8, 255), uniform(21, 5, 26, 8, 128)}, 16),
            Rows(3, std::vector<uint32_t>{0, 0x8080, 0x8080, 0x8080, 0x8080, 0x8080}));
  EXPECT_EQ(mask_rows({uniform(20, 5, 26, 8, 128), uniform(20, 5, 26, 8, 128)}, 16),
            Rows(3, std::vector<uint32_t>(6, (0x8080u * 0x8080u + 0x7fffu) / 0xffffu)));
}

// One buffer mask and no other source: it is prepared first, nothing
// drives, and the full-opacity run is painted through it.
TEST(RenderMask, PaintsThroughTheMask) {
  for (int depth : {8, 16}) {
    const int bytes = depth / 8;
    std::vector<uint8_t> dest(4 * 3 * bytes, 0);
    const uint8_t mask[4] = {0, 64, 128, 255};
    VekRender *r = vek_render_new(0, 0, 4, 1, dest.data(), 12 * bytes, 3, depth, VEK_ALPHA_NONE, nullptr);
    vek_render_mask(r, 0, 0, 4, 1, mask, 4);
    const uint16_t white[3] = {0xffff, 0xffff, 0xffff};
    vek_render_image_solid(r, white);
    vek_render_invoke(r);
    for (int x = 0; x < 4; x++) {
      uint32_t v = dest[3 * x * bytes];
      if (depth == 16) {
        uint16_t w;
        std::memcpy(&w, &dest[6 * x], 2);
        v = w;
      }
      double want = mask[x] / 255.0 * (depth == 8 ? 255 : 0xffff);
      EXPECT_NEAR(v, want, 1.0) << "depth " << depth << " x " << x;
    }
  }
}

} // namespace
