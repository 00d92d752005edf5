// Affine image drawing: worked cases of each variant, the row narrowing, the
// buffer dispatch, and a comparison with a plain reference sampler under
// random matrices.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "libvek.h"
#include "vek_rgb_affine_private.h"

namespace {

const double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// An RGB destination of w x h pixels framed by a guard of kGuard pixels on
// every side, filled with a fixed pattern; draw() hands the first pixel of
// the inner area to the drawing function.
struct Canvas {
  static constexpr int kGuard = 2;
  int w, h, stride;
  std::vector<unsigned char> bytes;
  Canvas(int w_, int h_) : w(w_), h(h_), stride((w_ + 2 * kGuard) * 3) {
    bytes.resize(static_cast<size_t>(stride) * (h + 2 * kGuard));
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
  }
  unsigned char *origin() { return &bytes[kGuard * stride + kGuard * 3]; }
  unsigned char *at(int x, int y) { return origin() + static_cast<ptrdiff_t>(y) * stride + x * 3; }
};

// A heap block of exactly the source's bytes, so that any read beyond the
// image is caught by the address sanitizer.
std::vector<unsigned char> random_image(int width, int height, int bpp, std::mt19937 &rng) {
  std::vector<unsigned char> img(static_cast<size_t>(width) * height * bpp);
  for (auto &b : img) b = static_cast<unsigned char>(rng());
  return img;
}

} // namespace

TEST(RgbAffine, IdentityCopiesOnlyWhereTheSourceCovers) {
  std::mt19937 rng(1);
  std::vector<unsigned char> src = random_image(5, 4, 3, rng);
  Canvas before(8, 6), c(8, 6);
  vek_rgb_affine(c.origin(), 0, 0, 8, 6, c.stride, src.data(), 5, 4, 15, kIdentity, VEK_FILTER_NEAREST, nullptr);
  for (int y = -Canvas::kGuard; y < 6 + Canvas::kGuard; y++)
    for (int x = -Canvas::kGuard; x < 8 + Canvas::kGuard; x++) {
      const unsigned char *expect = x >= 0 && x < 5 && y >= 0 && y < 4 ? &src[y * 15 + x * 3] : before.at(x, y);
      EXPECT_EQ(std::memcmp(c.at(x, y), expect, 3), 0) << "pixel " << x << "," << y;
    }
}

TEST(RgbAffine, ScaleByTwoTakesTheCentresSourcePixel) {
  // Destination (3, 5) has centre (3.5, 5.5), which maps to (1.75, 2.75).
  std::mt19937 rng(2);
  std::vector<unsigned char> src = random_image(4, 4, 3, rng);
  const double scale[6] = {2, 0, 0, 2, 0, 0};
  Canvas c(8, 8);
  vek_rgb_affine(c.origin(), 0, 0, 8, 8, c.stride, src.data(), 4, 4, 12, scale, VEK_FILTER_NEAREST, nullptr);
  EXPECT_EQ(std::memcmp(c.at(3, 5), &src[2 * 12 + 1 * 3], 3), 0);
}

TEST(RgbAffine, BlendsOfTheAlphaVariants) {
  // One source pixel drawn on one destination pixel, for each variant.
  struct Case {
    const char *what;
    unsigned char dst;        // grey level of the destination
    unsigned char r, g, b, a; // source colour and weight
    unsigned char er, eg, eb; // expected destination
  } cases[] = {
      {"red at 128 over black", 0, 255, 0, 0, 128, 128, 0, 0},
      {"black at 128 over white", 255, 0, 0, 0, 128, 127, 127, 127},
      {"weight 0 leaves", 77, 255, 255, 255, 0, 77, 77, 77},
      {"weight 255 copies", 77, 1, 2, 3, 255, 1, 2, 3},
  };
  for (const Case &k : cases) {
    unsigned char rgba[4] = {k.r, k.g, k.b, k.a};
    unsigned char d[3] = {k.dst, k.dst, k.dst};
    vek_rgb_rgba_affine(d, 0, 0, 1, 1, 3, rgba, 1, 1, 4, kIdentity, VEK_FILTER_NEAREST, nullptr);
    EXPECT_EQ(d[0], k.er) << "rgba: " << k.what;
    EXPECT_EQ(d[1], k.eg) << "rgba: " << k.what;
    EXPECT_EQ(d[2], k.eb) << "rgba: " << k.what;

    unsigned char alpha = k.a;
    unsigned char e[3] = {k.dst, k.dst, k.dst};
    uint32_t rgb = (uint32_t{k.r} << 16) | (uint32_t{k.g} << 8) | k.b;
    vek_rgb_a_affine(e, 0, 0, 1, 1, 3, &alpha, 1, 1, 1, rgb, kIdentity, VEK_FILTER_NEAREST, nullptr);
    EXPECT_EQ(e[0], k.er) << "alpha: " << k.what;
    EXPECT_EQ(e[1], k.eg) << "alpha: " << k.what;
    EXPECT_EQ(e[2], k.eb) << "alpha: " << k.what;
  }
}

TEST(RgbAffine, BlendIsWithinHalfALevelOfTheExactValue) {
  // The shift-based division by 255 against the exact quotient, over every
  // channel pair and weight.
  double worst = 0;
  for (int c = 0; c < 256; c++)
    for (int d = 0; d < 256; d++)
      for (int a = 0; a < 256; a++) {
        double exact = d + (c - d) * a / 255.0;
        worst = std::max(worst, std::fabs(vek_affine_blend(d, c, a) - exact));
      }
  EXPECT_LT(worst, 0.51);
}

TEST(RgbAffine, BitmapOpacities) {
  // Two pixels: bit 0x80 set (left), 0x40 clear (right).
  const unsigned char bits[1] = {0x80};
  struct Case {
    uint32_t rgba;
    unsigned char left[3];
  } cases[] = {
      {0xff000080, {128, 0, 0}}, // red at 128 over black
      {0xff000000, {0, 0, 0}},   // opacity 0 changes nothing
      {0x123456ff, {0x12, 0x34, 0x56}},
      {0xffffff80, {128, 128, 128}},
  };
  for (const Case &k : cases) {
    unsigned char d[6] = {0, 0, 0, 9, 9, 9};
    vek_rgb_bitmap_affine(d, 0, 0, 2, 1, 6, bits, 2, 1, 1, k.rgba, kIdentity, VEK_FILTER_NEAREST, nullptr);
    EXPECT_EQ(d[0], k.left[0]) << std::hex << k.rgba;
    EXPECT_EQ(d[1], k.left[1]) << std::hex << k.rgba;
    EXPECT_EQ(d[2], k.left[2]) << std::hex << k.rgba;
    EXPECT_EQ(d[3], 9);
    EXPECT_EQ(d[4], 9);
    EXPECT_EQ(d[5], 9);
  }
  // Translucent white over white stays white; the 16-bit weight of 255 is
  // exact.
  unsigned char w[3] = {255, 255, 255};
  vek_rgb_bitmap_affine(w, 0, 0, 1, 1, 3, bits, 1, 1, 1, 0xffffff7f, kIdentity, VEK_FILTER_NEAREST, nullptr);
  EXPECT_EQ(w[0], 255);
}

TEST(RgbAffine, BitmapPicksTheBitOfTheSourceColumn) {
  // Row 0: 0b10100000 0b00000001 -> columns 0, 2 and 15 set.
  const unsigned char bits[2] = {0xa0, 0x01};
  Canvas c(16, 1);
  std::memset(c.bytes.data(), 0, c.bytes.size());
  vek_rgb_bitmap_affine(c.origin(), 0, 0, 16, 1, c.stride, bits, 16, 1, 2, 0xffffffff, kIdentity, VEK_FILTER_NEAREST,
                        nullptr);
  for (int x = 0; x < 16; x++) EXPECT_EQ(c.at(x, 0)[0], (x == 0 || x == 2 || x == 15) ? 255 : 0) << x;
}

TEST(RgbAffineRun, FlatRowsAreKeptOrDroppedWhole) {
  // a0 = a1 = 0: the source point (z, w) is the same along the row.
  struct Case {
    double z, w;
    bool kept;
  } cases[] = {{2.5, 1.5, true},    {-0.1, 1.5, false}, {4.0, 1.5, false}, {2.5, 3.0, false},
               {2.5, -1e-9, false}, {NAN, 1.5, false},  {2.5, NAN, false}};
  for (const Case &k : cases) {
    const double inv[6] = {0, 0, 0, 0, k.z, k.w};
    int x0 = -5, x1 = 100;
    vek_rgb_affine_run(&x0, &x1, 0, 4, 3, inv);
    EXPECT_EQ(x0, -5) << k.z << "," << k.w;
    EXPECT_EQ(x1, k.kept ? 100 : -5) << k.z << "," << k.w;
  }
}

TEST(RgbAffineRun, StopsAtTheSourceBorder) {
  // Source x = x + 0.5 - 3 for a 4-pixel source: centres 3.5 .. 6.5 map to
  // 0.5 .. 3.5, so pixels 3 .. 6 stay; centre 2.5 would map to -0.5.
  const double inv[6] = {1, 0, 0, 1, -3, 0};
  int x0 = 0, x1 = 20;
  vek_rgb_affine_run(&x0, &x1, 0, 4, 1, inv);
  EXPECT_EQ(x0, 3);
  EXPECT_EQ(x1, 7);
  // A centre landing exactly on the border is left out: scale 1/2 maps
  // centre 7.5 to 3.75 and 8.5 to 4.25; the range ends after 7.
  const double half[6] = {0.5, 0, 0, 1, 0, 0};
  x0 = -10;
  x1 = 20;
  vek_rgb_affine_run(&x0, &x1, 0, 4, 1, half);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 8);
  // Mirrored: source x = 4 - (x + 0.5).
  const double mirror[6] = {-1, 0, 0, 1, 4, 0};
  x0 = -10;
  x1 = 20;
  vek_rgb_affine_run(&x0, &x1, 0, 4, 1, mirror);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 4);
}

TEST(RgbPixbufAffine, DispatchAndWarnings) {
  unsigned char rgba[4] = {255, 0, 0, 128};
  struct Case {
    int format, n_channels, has_alpha, bits;
    const char *warning;
    unsigned char expect;
  } cases[] = {
      {VEK_PIX_RGB, 4, 1, 8, "", 128},
      {VEK_PIX_RGB, 3, 0, 8, "", 255},
      {VEK_PIX_RGB, 3, 1, 8, "vek_rgb_pixbuf_affine: need 8-bit sample data\n", 0},
      {VEK_PIX_RGB, 4, 0, 8, "vek_rgb_pixbuf_affine: need 8-bit sample data\n", 0},
      {VEK_PIX_RGB, 4, 1, 16, "vek_rgb_pixbuf_affine: need 8-bit sample data\n", 0},
      {1, 4, 1, 8, "vek_rgb_pixbuf_affine: need RGB format image\n", 0},
  };
  for (const Case &k : cases) {
    VekPixBuf *buf = vek_pixbuf_new_const_rgba(rgba, 1, 1, 4);
    buf->format = static_cast<VekPixFormat>(k.format);
    buf->n_channels = k.n_channels;
    buf->has_alpha = k.has_alpha;
    buf->bits_per_sample = k.bits;
    unsigned char d[3] = {0, 0, 0};
    testing::internal::CaptureStderr();
    vek_rgb_pixbuf_affine(d, 0, 0, 1, 1, 3, buf, kIdentity, VEK_FILTER_NEAREST, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.warning);
    EXPECT_EQ(d[0], k.expect) << k.n_channels << " channels, alpha " << k.has_alpha;
    vek_pixbuf_free(buf);
  }
}

// The reference: every destination pixel of the rectangle whose centre,
// mapped by the inverse, floors into the source takes that source pixel (for
// the RGBA variant with alpha 0 or 255: nothing or a copy); all others, and
// everything outside the rectangle, stay.  Centres within kHair of the
// source border may go either way and are not checked.
TEST(RgbAffine, MatchesAReferenceSamplerUnderRandomMatrices) {
  constexpr double kHair = 1e-4;
  constexpr int kCases = 300;
  std::mt19937 rng(20261222);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int n = 0; n < kCases; n++) {
    const int sw = 1 + rng() % 23, sh = 1 + rng() % 17;
    const bool rgba = n % 2 == 1;
    const int bpp = rgba ? 4 : 3;
    std::vector<unsigned char> src = random_image(sw, sh, bpp, rng);
    if (rgba)
      for (size_t i = 3; i < src.size(); i += 4) src[i] = (src[i] & 1) ? 255 : 0;
    // rotation, non-uniform scale, shear, translation
    double theta = 360 * unit(rng), m[6], t[6];
    vek_affine_rotate(m, theta);
    vek_affine_scale(t, 0.2 + 3 * unit(rng), 0.2 + 3 * unit(rng));
    vek_affine_multiply(m, t, m);
    vek_affine_shear(t, 60 * unit(rng) - 30);
    vek_affine_multiply(m, m, t);
    vek_affine_translate(t, 60 * unit(rng) - 20, 60 * unit(rng) - 20);
    vek_affine_multiply(m, m, t);
    const int x0 = static_cast<int>(rng() % 40) - 30, y0 = static_cast<int>(rng() % 40) - 30;
    const int x1 = x0 + static_cast<int>(rng() % 70), y1 = y0 + static_cast<int>(rng() % 70);
    Canvas c(x1 - x0, y1 - y0), before(x1 - x0, y1 - y0);
    if (rgba)
      vek_rgb_rgba_affine(c.origin(), x0, y0, x1, y1, c.stride, src.data(), sw, sh, sw * bpp, m, VEK_FILTER_NEAREST,
                          nullptr);
    else
      vek_rgb_affine(c.origin(), x0, y0, x1, y1, c.stride, src.data(), sw, sh, sw * bpp, m, VEK_FILTER_NEAREST,
                     nullptr);
    double inv[6];
    vek_affine_invert(inv, m);
    int mismatches = 0;
    for (int y = -Canvas::kGuard; y < c.h + Canvas::kGuard; y++)
      for (int x = -Canvas::kGuard; x < c.w + Canvas::kGuard; x++) {
        const unsigned char *expect = before.at(x, y);
        if (x >= 0 && x < c.w && y >= 0 && y < c.h) {
          VekPoint centre = {x0 + x + 0.5, y0 + y + 0.5}, s;
          vek_affine_point(&s, &centre, inv);
          if (std::fabs(s.x) < kHair || std::fabs(s.x - sw) < kHair || std::fabs(s.y) < kHair ||
              std::fabs(s.y - sh) < kHair)
            continue;
          if (s.x > 0 && s.x < sw && s.y > 0 && s.y < sh) {
            const unsigned char *p = &src[(static_cast<int>(s.y) * sw + static_cast<int>(s.x)) * bpp];
            if (!rgba || p[3] == 255) expect = p;
          }
        }
        if (std::memcmp(c.at(x, y), expect, 3) != 0) mismatches++;
      }
    ASSERT_EQ(mismatches, 0) << "case " << n << (rgba ? " rgba" : " rgb") << ": source " << sw << "x" << sh
                             << ", rect (" << x0 << ", " << y0 << ", " << x1 << ", " << y1 << "), matrix [" << m[0]
                             << " " << m[1] << " " << m[2] << " " << m[3] << " " << m[4] << " " << m[5] << "]";
  }
}

TEST(RgbAffine, FilterLevelAndAlphaGammaChangeNothing) {
  std::mt19937 rng(3);
  std::vector<unsigned char> src = random_image(7, 5, 4, rng);
  double m[6];
  vek_affine_rotate(m, 20);
  m[4] = 3;
  Canvas ref(12, 12);
  vek_rgb_rgba_affine(ref.origin(), 0, 0, 12, 12, ref.stride, src.data(), 7, 5, 28, m, VEK_FILTER_NEAREST, nullptr);
  VekAlphaGamma *ag = vek_alphagamma_new(2.2);
  for (VekFilterLevel level : {VEK_FILTER_NEAREST, VEK_FILTER_TILES, VEK_FILTER_BILINEAR, VEK_FILTER_HYPER}) {
    Canvas c(12, 12);
    vek_rgb_rgba_affine(c.origin(), 0, 0, 12, 12, c.stride, src.data(), 7, 5, 28, m, level, ag);
    EXPECT_EQ(c.bytes, ref.bytes) << "level " << level;
  }
  vek_alphagamma_free(ag);
}

TEST(RgbAffine, EmptyRectanglesDrawNothing) {
  unsigned char src[3] = {1, 2, 3};
  Canvas before(4, 4), c(4, 4);
  vek_rgb_affine(c.origin(), 2, 2, 1, 4, c.stride, src, 1, 1, 3, kIdentity, VEK_FILTER_NEAREST, nullptr);
  vek_rgb_affine(c.origin(), 0, 3, 4, 3, c.stride, src, 1, 1, 3, kIdentity, VEK_FILTER_NEAREST, nullptr);
  EXPECT_EQ(c.bytes, before.bytes);
}

TEST(RgbAffine, NonFiniteAndExtremeMatricesStayInBounds) {
  // With a singular or non-finite matrix the inverse has infinite or NaN
  // elements; nothing is drawn and nothing is read outside the 2 x 2
  // source.  The destination rectangle is huge: a single write would land
  // far outside the canvas.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double matrices[][6] = {{nan, 0, 0, 1, 0, 0},  {1, 0, 0, 1, nan, 0}, {inf, 0, 0, 1, 0, 0},
                                {0, 0, 0, 0, 0, 0},    {1, 1, 1, 1, 0, 0},   {1e-300, 0, 0, 1e-300, 0, 0},
                                {1, 0, 0, 1, inf, inf}};
  std::vector<unsigned char> src(2 * 2 * 4, 200);
  for (const auto &m : matrices) {
    Canvas before(4, 4), c(4, 4);
    vek_rgb_rgba_affine(c.origin(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, c.stride, src.data(), 2, 2, 8, m,
                        VEK_FILTER_NEAREST, nullptr);
    vek_rgb_affine(c.origin(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, c.stride, src.data(), 2, 2, 8, m, VEK_FILTER_NEAREST,
                   nullptr);
    EXPECT_EQ(c.bytes, before.bytes) << m[0] << " " << m[1] << " " << m[2] << " " << m[3] << " " << m[4];
  }
}

TEST(RgbAffine, CoordinatesNearTheIntLimits) {
  // The source translated to x = 2147483000: the rectangle reaches INT_MAX,
  // and only its first 10 columns receive pixels.
  std::mt19937 rng(4);
  std::vector<unsigned char> src = random_image(10, 3, 3, rng);
  const int x0 = 2147483000, w = INT_MAX - x0;
  const double m[6] = {1, 0, 0, 1, static_cast<double>(x0), -1};
  Canvas before(w, 4), c(w, 4);
  vek_rgb_affine(c.origin(), x0, -1, INT_MAX, 3, c.stride, src.data(), 10, 3, 30, m, VEK_FILTER_NEAREST, nullptr);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < w; x++) {
      bool inside = x < 10 && y < 3;
      const unsigned char *expect = inside ? &src[y * 30 + x * 3] : before.at(x, y);
      ASSERT_EQ(std::memcmp(c.at(x, y), expect, 3), 0) << x << "," << y;
    }
}

TEST(RgbAffine, NearlyFlatRowsNeverReadPastTheSource) {
  // The inverse moves the source x by 1e-7 a pixel: too little for the row
  // narrowing, which keeps the whole row, yet over 200000 pixels the centres
  // drift from x 3.99 past the source's right edge at 4.  Every pixel beyond
  // stays; the 4 x 1 source is an exact heap block, so a read past it is
  // caught by the address sanitizer.
  const double inverse[6] = {1e-7, 0, 0, 1, 3.99, 0};
  double m[6];
  vek_affine_invert(m, inverse);
  std::vector<unsigned char> src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  constexpr int kWidth = 200000;
  Canvas before(kWidth, 1), c(kWidth, 1);
  vek_rgb_affine(c.origin(), 0, 0, kWidth, 1, c.stride, src.data(), 4, 1, 12, m, VEK_FILTER_NEAREST, nullptr);
  double inv[6];
  vek_affine_invert(inv, m);
  int copied = 0, kept = 0;
  for (int x = 0; x < kWidth; x++) {
    VekPoint centre = {x + 0.5, 0.5}, s;
    vek_affine_point(&s, &centre, inv);
    if (std::fabs(s.x - 4) < 1e-4) continue;
    const unsigned char *expect = s.x < 4 ? &src[9] : before.at(x, 0);
    (s.x < 4 ? copied : kept)++;
    ASSERT_EQ(std::memcmp(c.at(x, 0), expect, 3), 0) << "pixel " << x << ", source x " << s.x;
  }
  EXPECT_GT(copied, 90000);
  EXPECT_GT(kept, 90000);
}
