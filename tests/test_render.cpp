// The render object, invocation, the clear and compositing callbacks and the
// solid image source.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libvek.h"
#include "test_render_util.h"
#include "vek_render_private.h"

namespace {

// A render whose fields a test sets by hand, to call one row callback
// directly on a row of its own.
struct RowRender {
  VekRender r;
  // Storage behind r.runs. The render holds just a pointer and a count, so the vector has to stay
  // alive and unchanged during a call.
  std::vector<VekCoverageRun> runs;
  std::vector<uint8_t> image, mask;

  // The row starts at x = 10, not 0, so a callback that indexes a row by x instead of x - x0 gives
  // wrong pixels. The image row gets room for n_chan + 1 samples per pixel, which is enough with
  // or without an alpha sample. Fields not set here stay zero, so y0 is 0 and there is no mask
  // row.
  RowRender(int width, int n_chan, int depth, VekAlphaType dest_alpha, int image_depth, VekAlphaType image_alpha) {
    std::memset(&r, 0, sizeof r);
    r.x0 = 10;
    r.x1 = 10 + width;
    r.y1 = 1;
    r.n_chan = n_chan;
    r.depth = depth;
    r.dest_alpha = dest_alpha;
    r.image_depth = image_depth;
    r.image_alpha = image_alpha;
    r.global_opacity = 0x10000;
    image.resize(static_cast<size_t>(width) * (n_chan + 1) * (image_depth / 8));
    r.image_row = image.data();
  }
  // Each run holds from its x up to the x of the next one, so the list needs a closing entry at
  // the end. That entry counts in n_runs as well: {{10, kFull}, {14, 0x8000}} covers columns 10 to
  // 13 and has n_runs = 2.
  void set_runs(std::vector<VekCoverageRun> list) {
    runs = std::move(list);
    r.runs = runs.data();
    r.n_runs = static_cast<int>(runs.size());
  }
  // Runs one callback for row 0 without vek_render_invoke, so no callback is chosen and no source
  // is prepared. The cast is needed because render takes a non-const pointer to its own callback
  // object.
  void call(const VekRenderCallback &cb, std::vector<uint8_t> &dest) {
    cb.render(const_cast<VekRenderCallback *>(&cb), &r, dest.data(), 0);
  }
};

// Copies bytes into 16-bit samples in the machine's byte order. Using memcpy avoids reading
// uint16_t through a byte pointer; an odd last byte would be dropped.
std::vector<uint16_t> samples16(const std::vector<uint8_t> &bytes) {
  std::vector<uint16_t> v(bytes.size() / 2);
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

// Releases a render that a test only inspected: an invocation without rows.
void release(VekRender *r) {
  // An invocation also releases the render, but it refuses to run without an image source, so one
  // is attached first. Callers must hand over a render that has none yet, or the attachment is
  // refused with a message. The local log only has to last until the invocation returns.
  RenderLog log;
  r->y1 = r->y0;
  ProbeImage::attach(r, &log, 0, 8, VEK_ALPHA_NONE);
  vek_render_invoke(r);
}

// ---- Creation and configuration -----------------------------------------------

TEST(RenderNew, LimitsAndMessages) {
  struct Case {
    int n_chan, depth, x0, x1;
    const char *message; // empty: accepted
  } cases[] = {
      {16, 16, 0, 1, ""},
      {1, 8, -5, 5, ""},
      {17, 16, 0, 1, "vek_render_new: n_chan = 17, exceeds 16 max\n"},
      {17, 32, 0, 0, "vek_render_new: n_chan = 17, exceeds 16 max\n"},
      {3, 32, 0, 1, "vek_render_new: depth = 32, exceeds 16 max\n"},
      {0, 8, 0, 1, "vek_render_new: n_chan = 0, below 1 min\n"},
      {-3, 8, 0, 1, "vek_render_new: n_chan = -3, below 1 min\n"},
      {3, 8, 4, 4, "vek_render_new: x0 >= x1 (x0 = 4, x1 = 4)\n"},
      {3, 8, 9, 4, "vek_render_new: x0 >= x1 (x0 = 9, x1 = 4)\n"},
      {3, 8, INT_MIN, INT_MAX, "vek_render_new: x1 - x0 = 4294967295, exceeds 2147483647 max\n"},
  };
  uint8_t buf[4];
  // Checks run in a fixed order and the first failure alone is reported: {17, 32, 0, 0} breaks the
  // channel, depth and width limits but names only n_chan. From INT_MIN to INT_MAX the width is
  // 4294967295, which an int difference could not hold. The accepted cases are never painted, so 4
  // bytes of buffer are enough for 7 rows.
  for (const Case &c : cases) {
    VekRender *r = nullptr;
    std::string err =
        stderr_of([&] { r = vek_render_new(c.x0, 0, c.x1, 7, buf, 12, c.n_chan, c.depth, VEK_ALPHA_NONE, nullptr); });
    EXPECT_EQ(err, c.message) << c.n_chan << " " << c.depth;
    if (*c.message != '\0') {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x0, c.x0);
    EXPECT_EQ(r->y1, 7);
    EXPECT_EQ(r->dest_buf, buf);
    EXPECT_EQ(r->dest_stride, 12);
    EXPECT_EQ(r->n_chan, c.n_chan);
    EXPECT_EQ(r->depth, c.depth);
    EXPECT_EQ(r->clear_requested, 0);
    EXPECT_EQ(r->global_opacity, 0x10000u);
    EXPECT_EQ(r->composite_mode, 0);
    EXPECT_EQ(r->want_spans, 0);
    EXPECT_EQ(r->image_source, nullptr);
    EXPECT_EQ(r->n_mask_sources, 0);
    EXPECT_EQ(r->mask_row, nullptr);
    EXPECT_EQ(r->image_row, nullptr);
    EXPECT_EQ(r->runs, nullptr);
    EXPECT_EQ(r->span_edges, nullptr);
    release(r);
  }
}

TEST(RenderConfig, ClearValues) {
  uint8_t buf[64];
  VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  // Each byte is widened to 16 bits by multiplying it by 257, so that 0xff reaches exactly 0xffff
  // and 0x80 becomes 0x8080.
  vek_render_clear_rgb(r, 0xff8000);
  EXPECT_EQ(r->clear_requested, 1);
  EXPECT_EQ(r->clear_pixel[0], 0xffff);
  EXPECT_EQ(r->clear_pixel[1], 0x80 * 257);
  EXPECT_EQ(r->clear_pixel[2], 0);
  release(r);

  // Four channels: reported and ignored.
  r = vek_render_new(0, 0, 4, 1, buf, 16, 4, 8, VEK_ALPHA_NONE, nullptr);
  EXPECT_EQ(stderr_of([&] { vek_render_clear_rgb(r, 0x123456); }),
            "vek_render_clear_rgb: called on render with 4 channels, only works with 3\n");
  EXPECT_EQ(r->clear_requested, 0);
  release(r);

  // vek_render_clear copies the alpha sample only when the destination has one.
  const uint16_t value[5] = {1, 2, 3, 4, 5};
  r = vek_render_new(0, 0, 4, 1, buf, 16, 3, 8, VEK_ALPHA_STRAIGHT, nullptr);
  // A marker just past the alpha sample: three colours and one alpha are copied, so index 4 has to
  // keep 99. In the case without alpha the marker moves to index 3.
  r->clear_pixel[4] = 99;
  vek_render_clear(r, value);
  EXPECT_EQ(std::vector<uint16_t>(r->clear_pixel, r->clear_pixel + 5), (std::vector<uint16_t>{1, 2, 3, 4, 99}));
  release(r);
  r = vek_render_new(0, 0, 4, 1, buf, 16, 3, 8, VEK_ALPHA_NONE, nullptr);
  r->clear_pixel[3] = 99;
  vek_render_clear(r, value);
  EXPECT_EQ(r->clear_pixel[3], 99);
  release(r);
}

TEST(RenderConfig, MaskSolidAccumulates) {
  uint8_t buf[64];
  VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  vek_render_mask_solid(r, 0x10000);
  EXPECT_EQ(r->global_opacity, 0x10000u);
  // Opacities are fractions of 0x10000 and multiply: the full opacity above changes nothing, then
  // two halves give 0x8000 * 0x8000 / 0x10000 = 0x4000, a quarter.
  vek_render_mask_solid(r, 0x8000);
  vek_render_mask_solid(r, 0x8000);
  EXPECT_EQ(r->global_opacity, 0x4000u);
  release(r);
}

TEST(RenderConfig, MaskSourceArrayGrowsByPowersOfTwo) {
  uint8_t buf[64];
  RenderLog log;
  VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  // Nine is one more than a power of two, so the array must grow once more after eight entries and
  // still keep the earlier pointers in order.
  for (int i = 0; i < 9; i++) ProbeMask::attach(r, &log, "m" + std::to_string(i), 0);
  ASSERT_EQ(r->n_mask_sources, 9);
  // The cast back from a stored pointer relies on the mask source part standing at the start of
  // ProbeMask.
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(reinterpret_cast<ProbeMask *>(r->mask_sources[i])->name, "m" + std::to_string(i));
  release(r);
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "done m8"), 1);
}

TEST(RenderConfig, SecondImageSourceIsReleased) {
  uint8_t buf[64];
  RenderLog first, second;
  VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  ProbeImage::attach(r, &first, 0, 8, VEK_ALPHA_NONE);
  VekImageSource *kept = r->image_source;
  // The refused source is released at once, so its event is already in second before any
  // invocation. The first one stays attached and is released only when the render is invoked
  // below.
  EXPECT_EQ(stderr_of([&] { ProbeImage::attach(r, &second, 0, 8, VEK_ALPHA_NONE); }),
            "vek_render_add_image_source: image source already present.\n");
  EXPECT_EQ(r->image_source, kept);
  EXPECT_EQ(second.events, std::vector<std::string>{"done image"});
  // A refused solid source is released the same way (the leak checker of
  // the sanitizer build holds us to it).
  const uint16_t color[3] = {0, 0, 0};
  EXPECT_NE(stderr_of([&] { vek_render_image_solid(r, color); }), "");
  // Emptying the row range by hand ends the render without painting. The release helper would not
  // do here, since it attaches an image source of its own and would be refused.
  r->y1 = r->y0;
  vek_render_invoke(r);
  EXPECT_EQ(first.events, std::vector<std::string>{"done image"});
}

// ---- Invocation -------------------------------------------------------------------

TEST(RenderInvoke, RefusesNullAndMissingImage) {
  EXPECT_EQ(stderr_of([] { vek_render_invoke(nullptr); }), "vek_render_invoke: called with render == NULL\n");
  uint8_t buf[12] = {};
  VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  EXPECT_EQ(stderr_of([&] { vek_render_invoke(r); }), "vek_render_invoke: no image source given\n");
  // Untouched and still usable.
  EXPECT_EQ(r->runs, nullptr);
  RenderLog log;
  ProbeImage::attach(r, &log, 0, 8, VEK_ALPHA_NONE);
  vek_render_invoke(r);
  EXPECT_EQ(log.rows, std::vector<int>{0});
}

TEST(RenderInvoke, WithoutMasksEveryRowHasOneFullRun) {
  struct Case {
    std::vector<uint32_t> opacities;
    uint32_t alpha;
  } cases[] = {{{}, kFull}, {{0x8000}, 0x800000}, {{0x8000, 0x8000}, 0x4000 * 255 + 0x8000}};
  // A run's alpha is the opacity times 255, plus 0x8000 for rounding. Half opacity gives 0x8000 *
  // 255 + 0x8000 = 0x800000; two halves are combined to 0x4000 before the scaling.
  for (const Case &c : cases) {
    uint8_t buf[3 * 6 * 3] = {};
    RenderLog log;
    VekRender *r = vek_render_new(2, 5, 8, 8, buf, 18, 3, 8, VEK_ALPHA_NONE, nullptr);
    for (uint32_t o : c.opacities) vek_render_mask_solid(r, o);
    ProbeImage::attach(r, &log, 0, 8, VEK_ALPHA_NONE);
    vek_render_invoke(r);
    EXPECT_EQ(log.rows, (std::vector<int>{5, 6, 7}));
    // The first entry opens at x0 = 2 and covers the whole row. The second closes it at x1 = 8
    // with 0x8000, which is no coverage plus the rounding half.
    for (const auto &runs : log.runs) {
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_EQ(runs[0].x, 2);
      EXPECT_EQ(runs[0].alpha, c.alpha);
      EXPECT_EQ(runs[1].x, 8);
      EXPECT_EQ(runs[1].alpha, 0x8000u);
    }
  }
}

TEST(RenderInvoke, EmptyVerticalExtentPaintsNothingAndReleasesAll) {
  uint8_t buf[12] = {};
  RenderLog log;
  // Equal y bounds are accepted, unlike equal x bounds. The mask is still prepared, but no row
  // callback runs before the sources are released.
  VekRender *r = vek_render_new(0, 3, 4, 3, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  ProbeMask::attach(r, &log, "a", 0);
  ProbeImage::attach(r, &log, 0, 8, VEK_ALPHA_NONE);
  vek_render_invoke(r);
  EXPECT_TRUE(log.rows.empty());
  EXPECT_EQ(log.events, (std::vector<std::string>{"prepare a 1", "done a", "done image"}));
}

TEST(RenderFree, ReleasesAnUninvokedRenderWithItsSources) {
  vek_render_free(nullptr);
  uint8_t buf[12] = {};
  RenderLog log;
  VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  ProbeMask::attach(r, &log, "a", 0);
  ProbeMask::attach(r, &log, "b", 0);
  ProbeImage::attach(r, &log, 0, 8, VEK_ALPHA_NONE);
  // Freeing skips preparation, so the events hold only releases: masks in order of attachment,
  // then the image source.
  vek_render_free(r);
  EXPECT_TRUE(log.rows.empty());
  EXPECT_EQ(log.events, (std::vector<std::string>{"done a", "done b", "done image"}));
  // Real sources, and one refused invocation before the release (the leak
  // checker of the sanitizer build holds us to both).
  r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  VekVpath tri[] = {{VEK_MOVETO, 0, 0}, {VEK_LINETO, 0, 1}, {VEK_LINETO, 4, 0}, {VEK_LINETO, 0, 0}, {VEK_END, 0, 0}};
  VekSvp *svp = vek_svp_from_vpath(tri);
  vek_render_svp(r, svp);
  // Without an image source the invocation is refused and the render keeps its mask, so the caller
  // still has to free it. A successful invocation would have released it already, and freeing it
  // again would be an error.
  EXPECT_NE(stderr_of([&] { vek_render_invoke(r); }), "");
  const uint16_t color[3] = {0, 0, 0};
  vek_render_image_solid(r, color);
  vek_render_free(r);
  // The render never takes ownership of the path. It is freed by the test, after the render that
  // refers to it.
  vek_svp_free(svp);
  EXPECT_EQ(buf[0], 0);
}

TEST(RenderFree, EveryFreeFunctionAcceptsNull) {
  vek_svp_free(nullptr);
  vek_uta_free(nullptr);
  vek_pixbuf_free(nullptr);
  vek_pixbuf_free_shallow(nullptr);
  vek_alphagamma_free(nullptr);
  vek_svp_render_aa_iter_done(nullptr);
  EXPECT_EQ(vek_svp_writer_rewind_reap(nullptr), nullptr);
}

TEST(RenderInvoke, DriverElection) {
  struct Case {
    // The highest score above zero drives the rows, and the earlier mask wins a tie: with {5, 7,
    // 7} b drives. Scores of zero or less elect nobody, so all masks are prepared instead. The
    // driver is released first, then the remaining masks in order of attachment. In the prepare
    // events, 1 marks the first mask prepared and 0 a later one.
    std::vector<int> scores;
    std::vector<std::string> events; // names are a, b, c in order of attachment
    // True when at least one mask does not drive, because such a mask has to pass its values
    // through the mask row. A lone driver hands its coverage over as runs and needs no row.
    bool mask_row;
  } cases[] = {
      {{10, 10}, {"prepare b 1", "drive a", "done a", "done b", "done image"}, true},
      {{0}, {"prepare a 1", "done a", "done image"}, true},
      {{10}, {"drive a", "done a", "done image"}, false},
      {{5, 7, 7}, {"prepare a 1", "prepare c 0", "drive b", "done b", "done a", "done c", "done image"}, true},
      {{-1, 0}, {"prepare a 1", "prepare b 0", "done a", "done b", "done image"}, true},
  };
  for (const Case &c : cases) {
    uint8_t buf[12] = {};
    RenderLog log;
    VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
    std::string names = "abc";
    for (size_t i = 0; i < c.scores.size(); i++)
      ProbeMask::attach(r, &log, names.substr(i, 1), c.scores[i], {{0, kFull}, {4, 0x8000}});
    ProbeImage::attach(r, &log, 0, 8, VEK_ALPHA_NONE);
    vek_render_invoke(r);
    EXPECT_EQ(log.events, c.events) << c.scores.size();
    EXPECT_EQ(!log.mask_row_null, c.mask_row);
  }
}

TEST(RenderInvoke, RowCallbackList) {
  struct Case {
    int flags;
    bool clear;
    std::vector<const VekRenderCallback *> tail; // after the image source
    bool has_clear;
    bool image_row;
  } cases[] = {
      {0, false, {&vek_render_composite_8_obj}, false, true},
      {0, true, {&vek_render_composite_8_obj}, true, true},
      {VEK_IMAGE_SOURCE_CLEARS, true, {&vek_render_composite_8_obj}, false, true},
      {VEK_IMAGE_SOURCE_COMPOSITES, true, {}, true, false},
      {VEK_IMAGE_SOURCE_CLEARS | VEK_IMAGE_SOURCE_COMPOSITES, true, {}, false, false},
  };
  // A source that composites writes the destination itself, so neither the compositing callback
  // nor an image row is set up. A source that clears replaces the clear callback. The two flags
  // act independently, as the last case shows.
  for (const Case &c : cases) {
    uint8_t buf[12] = {};
    RenderLog log;
    VekRender *r = vek_render_new(0, 0, 4, 1, buf, 12, 3, 8, VEK_ALPHA_NONE, nullptr);
    if (c.clear) vek_render_clear_rgb(r, 0);
    ProbeImage::attach(r, &log, c.flags, 8, VEK_ALPHA_NONE);
    vek_render_invoke(r);
    size_t at = 0;
    if (c.has_clear) {
      ASSERT_GE(log.callbacks.size(), 1u);
      EXPECT_EQ(log.callbacks[at++], &vek_render_clear_rgb8_obj);
    }
    // The exact count is checked before indexing, so a surplus callback fails here and a missing
    // one cannot lead to a read past the list.
    ASSERT_EQ(log.callbacks.size(), at + 1 + c.tail.size()) << c.flags;
    at++; // the image source
    for (const VekRenderCallback *cb : c.tail) EXPECT_EQ(log.callbacks[at++], cb);
    EXPECT_EQ(!log.image_row_null, c.image_row);
  }
}

TEST(RenderInvoke, ClearCallbackChoice) {
  struct Case {
    int n_chan, depth;
    VekAlphaType alpha;
    const VekRenderCallback *expected;
  } cases[] = {
      {3, 8, VEK_ALPHA_NONE, &vek_render_clear_rgb8_obj},
      {3, 8, VEK_ALPHA_STRAIGHT, &vek_render_clear_8_obj},
      {1, 8, VEK_ALPHA_NONE, &vek_render_clear_8_obj},
      {3, 16, VEK_ALPHA_NONE, &vek_render_clear_16_obj},
      {5, 16, VEK_ALPHA_PREMULTIPLIED, &vek_render_clear_16_obj},
  };
  // The RGB clear serves just three channels at 8 bits without alpha. An alpha sample or another
  // channel count at 8 bits falls back to the general 8-bit clear, and 16-bit destinations use one
  // callback whatever their layout.
  for (const Case &c : cases) {
    std::vector<uint8_t> buf(64);
    RenderLog log;
    VekRender *r = vek_render_new(0, 0, 2, 1, buf.data(), 64, c.n_chan, c.depth, c.alpha, nullptr);
    // Room for the largest pixel, 16 channels and an alpha sample; the clear reads only as many as
    // the render has.
    const uint16_t value[17] = {};
    vek_render_clear(r, value);
    // With the compositing flag no compositing callback is added, which leaves exactly the clear
    // and the image source in the list.
    ProbeImage::attach(r, &log, VEK_IMAGE_SOURCE_COMPOSITES, 8, VEK_ALPHA_NONE);
    vek_render_invoke(r);
    ASSERT_EQ(log.callbacks.size(), 2u);
    EXPECT_EQ(log.callbacks[0], c.expected) << c.n_chan << " " << c.depth;
  }
}

// Depth 12 passes vek_render_new, which refuses depths above 16, and fails only when invocation
// has to choose a clear callback. The statement runs in a child process, so the exit does not end
// the other tests.
TEST(RenderInvokeDeathTest, ClearAtUnservedDepthEndsTheProcess) {
  EXPECT_EXIT(
      {
        uint8_t buf[64];
        RenderLog log;
        VekRender *r = vek_render_new(0, 0, 2, 1, buf, 64, 3, 12, VEK_ALPHA_NONE, nullptr);
        vek_render_clear_rgb(r, 0);
        ProbeImage::attach(r, &log, 0, 8, VEK_ALPHA_NONE);
        vek_render_invoke(r);
      },
      testing::ExitedWithCode(1), "vek_render_choose_clear_callback: inconsistent render->depth = 12");
}

TEST(RenderInvoke, CompositingCallbackChoice) {
  struct Case {
    int n_chan, depth;
    VekAlphaType dest_alpha;
    int image_depth;
    VekAlphaType image_alpha;
    bool mask;
    const VekRenderCallback *expected;
  } cases[] = {
      {3, 8, VEK_ALPHA_STRAIGHT, 8, VEK_ALPHA_NONE, false, &vek_render_composite_8_opt1_obj},
      {3, 8, VEK_ALPHA_STRAIGHT, 8, VEK_ALPHA_PREMULTIPLIED, false, &vek_render_composite_8_opt2_obj},
      {3, 8, VEK_ALPHA_STRAIGHT, 8, VEK_ALPHA_STRAIGHT, false, &vek_render_composite_8_obj},
      {3, 8, VEK_ALPHA_STRAIGHT, 8, VEK_ALPHA_NONE, true, &vek_render_composite_8_obj},
      {3, 8, VEK_ALPHA_PREMULTIPLIED, 8, VEK_ALPHA_NONE, false, &vek_render_composite_8_obj},
      {3, 8, VEK_ALPHA_NONE, 8, VEK_ALPHA_PREMULTIPLIED, false, &vek_render_composite_8_obj},
      {4, 8, VEK_ALPHA_STRAIGHT, 8, VEK_ALPHA_NONE, false, &vek_render_composite_8_obj},
      {3, 8, VEK_ALPHA_STRAIGHT, 16, VEK_ALPHA_NONE, false, &vek_render_composite_obj},
      {3, 16, VEK_ALPHA_STRAIGHT, 8, VEK_ALPHA_NONE, false, &vek_render_composite_obj},
      {3, 16, VEK_ALPHA_NONE, 16, VEK_ALPHA_NONE, false, &vek_render_composite_obj},
  };
  // The two optimised callbacks need all of these together: three channels, 8-bit destination with
  // straight alpha, 8-bit image and no mask row. An image without alpha then selects opt1 and a
  // premultiplied one opt2. Any other 8-bit pair takes the general 8-bit callback, and a 16-bit
  // side on either end takes the one for mixed depths.
  for (const Case &c : cases) {
    std::vector<uint8_t> buf(256);
    RenderLog log;
    VekRender *r = vek_render_new(0, 0, 2, 1, buf.data(), 128, c.n_chan, c.depth, c.dest_alpha, nullptr);
    // Score 0 keeps the mask from driving, so it forces a mask row, which the optimised callbacks
    // are not chosen for.
    if (c.mask) ProbeMask::attach(r, &log, "m", 0);
    ProbeImage::attach(r, &log, 0, c.image_depth, c.image_alpha);
    vek_render_invoke(r);
    ASSERT_FALSE(log.callbacks.empty());
    EXPECT_EQ(log.callbacks.back(), c.expected)
        << c.n_chan << " " << c.depth << " " << c.dest_alpha << " " << c.image_depth << " " << c.image_alpha;
    EXPECT_EQ(log.image_depth, c.image_depth);
    EXPECT_EQ(log.image_alpha, c.image_alpha);
  }
}

// ---- Clear and compositing callbacks ------------------------------------------------

TEST(RenderArithmetic, ReduceTo8Bits) {
  // Samples are divided by 257 and not shifted by 8 bits: 0xff00 / 257 is about 254.01 and gives
  // 254, where a shift would give 255. The next two values lie on either side of 127.5.
  EXPECT_EQ(vek_render_r8(0xffff), 255u);
  EXPECT_EQ(vek_render_r8(0xff00), 254u);
  EXPECT_EQ(vek_render_r8(0x8000), 128u);
  EXPECT_EQ(vek_render_r8(0x7fff), 127u);
  // v / 257 rounded to nearest for every sample.
  for (uint32_t v = 0; v <= 0xffff; v++) ASSERT_EQ(vek_render_r8(v), (2 * v + 257) / 514) << v;
  // Full coverage, a full mask byte and full samples must all become exactly 0x10000. A product
  // with any of them then leaves the other factor unchanged, and opaque pixels are copied without
  // loss.
  EXPECT_EQ(vek_render_alpha_frac(kFull), 0x10000u);
  EXPECT_EQ(vek_render_mul8(0x10000, 255), 0x10000u);
  EXPECT_EQ(vek_render_expand8(255), 0x10000u);
  EXPECT_EQ(vek_render_expand16(0xffff), 0x10000u);
}

TEST(RenderClear, Rows) {
  RowRender rr(3, 3, 16, VEK_ALPHA_NONE, 16, VEK_ALPHA_NONE);
  rr.r.clear_pixel[0] = 0xffff;
  rr.r.clear_pixel[1] = 0x80 * 257;
  rr.r.clear_pixel[2] = 0;
  // One sample more than the row needs. It has to keep its 0xaa bytes, which shows that the clear
  // stops at x1; the rows below carry one spare byte for the same reason.
  std::vector<uint8_t> dest(3 * 3 * 2 + 2, 0xaa);
  rr.call(vek_render_clear_16_obj, dest);
  std::vector<uint16_t> got = samples16(dest);
  EXPECT_EQ(got, (std::vector<uint16_t>{0xffff, 0x8080, 0, 0xffff, 0x8080, 0, 0xffff, 0x8080, 0, 0xaaaa}));

  rr.r.depth = 8;
  std::vector<uint8_t> rgb(3 * 3 + 1, 0xaa);
  rr.call(vek_render_clear_rgb8_obj, rgb);
  EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 128, 0, 255, 128, 0, 255, 128, 0, 0xaa}));

  rr.r.dest_alpha = VEK_ALPHA_STRAIGHT;
  // With alpha the row holds four samples per pixel, and the fourth is reduced like a colour:
  // 0x7fff gives 127.
  rr.r.clear_pixel[3] = 0x7fff;
  std::vector<uint8_t> rgba(2 * 4 + 1, 0xaa);
  rr.r.x1 = rr.r.x0 + 2;
  rr.call(vek_render_clear_8_obj, rgba);
  EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 128, 0, 127, 255, 128, 0, 127, 0xaa}));
}

TEST(RenderComposite, WorkedCases) {
  // Opaque RGB image onto an opaque RGB destination under a full run.
  RowRender rgb(4, 3, 8, VEK_ALPHA_NONE, 8, VEK_ALPHA_NONE);
  for (size_t i = 0; i < rgb.image.size(); i++) rgb.image[i] = static_cast<uint8_t>(17 * i + 3);
  rgb.set_runs({{10, kFull}, {14, 0x8000}});
  std::vector<uint8_t> dest(12, 0x55);
  rgb.call(vek_render_composite_8_obj, dest);
  EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.end()),
            std::vector<uint8_t>(rgb.image.begin(), rgb.image.begin() + 12));

  // Transparent straight-alpha destination, half covered: the alpha becomes
  // 0x80 and the colour that of the image.
  for (const VekRenderCallback *cb : {&vek_render_composite_8_obj, &vek_render_composite_8_opt1_obj}) {
    RowRender rr(1, 3, 8, VEK_ALPHA_STRAIGHT, 8, VEK_ALPHA_NONE);
    rr.image = {200, 100, 50};
    // Assigning the vector may move its storage, so image_row must be pointed at the new data
    // before the callback reads it.
    rr.r.image_row = rr.image.data();
    // Taking 0x8000 from 0x800000 and dividing by 255 gives 0x8000, one half. Half of 255 is
    // 127.5, which rounds up to the alpha 0x80. The old colours 1, 2, 3 have no weight because the
    // destination alpha is 0.
    rr.set_runs({{10, 0x800000}, {11, 0x8000}});
    std::vector<uint8_t> px = {1, 2, 3, 0};
    rr.call(*cb, px);
    EXPECT_EQ(px, (std::vector<uint8_t>{200, 100, 50, 0x80}));
  }

  // A run above 0x80ff but not above 0xffff (coverage 64 / 65536): blended by
  // the generic callback (visible on a 16-bit destination), skipped by the
  // 8-bit one.
  RowRender faint(1, 3, 16, VEK_ALPHA_NONE, 8, VEK_ALPHA_NONE);
  faint.image = {255, 255, 255};
  faint.r.image_row = faint.image.data();
  // 0xc000 less the rounding half is 0x4000, and 0x4000 / 255 is 64 in whole numbers, hence the
  // coverage 64 / 65536.
  faint.set_runs({{10, 0xc000}, {11, 0x8000}});
  std::vector<uint8_t> wide(6, 0);
  faint.call(vek_render_composite_obj, wide);
  EXPECT_EQ(samples16(wide), (std::vector<uint16_t>{64, 64, 64}));
  faint.r.depth = 8;
  std::vector<uint8_t> narrow = {0, 0, 0};
  // At 8 bits the skipped run makes no visible difference: 255 * 64 / 65536 is about 0.25 and
  // would round to 0 anyway.
  faint.call(vek_render_composite_8_obj, narrow);
  EXPECT_EQ(narrow, (std::vector<uint8_t>{0, 0, 0}));
}

// The optimised callbacks against vek_render_composite_8 on random rows:
// random runs (including coverage beyond one pixel, as overlapping shapes
// give), destination pixels and image pixels.
TEST(RenderComposite, OptimisedCallbacksMatchGeneral8Bit) {
  // A fixed seed gives the same rows in each run, so a reported iteration can be reproduced.
  std::mt19937 rng(20261222);
  for (int iter = 0; iter < 3000; iter++) {
    const bool premul = iter % 2 == 1;
    const int width = 1 + static_cast<int>(rng() % 40);
    RowRender rr(width, 3, 8, VEK_ALPHA_STRAIGHT, 8, premul ? VEK_ALPHA_PREMULTIPLIED : VEK_ALPHA_NONE);
    // Samples per image pixel as the callback steps through them: the row is packed by the actual
    // layout, even though its buffer has room for four samples per pixel in both.
    const int k = premul ? 4 : 3;
    for (int x = 0; x < width; x++) {
      // At least a quarter of the pixels are opaque, a value that plain random bytes would rarely
      // give.
      uint8_t a = static_cast<uint8_t>(rng() % 4 == 0 ? 255 : rng());
      for (int c = 0; c < 3; c++) {
        uint8_t v = static_cast<uint8_t>(rng());
        // Scaling by alpha keeps each colour no greater than its alpha, as premultiplied pixels
        // require: v = 200 with a = 128 gives 100.
        rr.image[x * k + c] = premul ? static_cast<uint8_t>(v * a / 255) : v;
      }
      if (premul) rr.image[x * k + 3] = a;
    }
    std::vector<VekCoverageRun> runs;
    // Run starts rise by 1 to 6 columns from x0, so they are strictly increasing and stay inside
    // the row.
    for (int x = rr.r.x0; x < rr.r.x1; x += 1 + static_cast<int>(rng() % 6)) {
      uint32_t alpha;
      // The five kinds aim at the borders in the callbacks: full, empty, barely covered up to
      // 0x17fff (across 0x80ff and 0xffff), anything up to 0x10fffff and so beyond full, and exact
      // levels with the rounding half added.
      switch (rng() % 5) {
      case 0:
        alpha = kFull;
        break;
      case 1:
        alpha = 0x8000;
        break;
      case 2:
        alpha = 0x8000 + static_cast<uint32_t>(rng() % 0x10000);
        break;
      case 3:
        alpha = static_cast<uint32_t>(rng() % 0x1100000);
        break;
      default:
        alpha = (static_cast<uint32_t>(rng() % 256) << 16) + 0x8000;
        break;
      }
      runs.push_back({x, alpha});
    }
    runs.push_back({rr.r.x1, 0x8000});
    rr.set_runs(runs);
    std::vector<uint8_t> dest(4 * width);
    // About a third of the bytes are 0 or 255, so fully transparent and fully opaque destination
    // alphas turn up often.
    for (auto &v : dest) v = static_cast<uint8_t>(rng() % 3 == 0 ? (rng() % 2) * 255 : rng());
    // Blending reads the destination, so both callbacks need their own copy of the same starting
    // row.
    std::vector<uint8_t> expected = dest, got = dest;
    rr.call(vek_render_composite_8_obj, expected);
    rr.call(premul ? vek_render_composite_8_opt2_obj : vek_render_composite_8_opt1_obj, got);
    if (got != expected) {
      std::ostringstream replay;
      replay << "iteration " << iter << " (seed 20261222), width " << width << ", runs:";
      for (const auto &run : runs) replay << " (" << run.x << ", 0x" << std::hex << run.alpha << std::dec << ")";
      FAIL() << replay.str();
    }
  }
}

// An opaque image under full coverage replaces the destination exactly, for
// every alpha layout of destination and image, at depths 8 and 16.
TEST(RenderComposite, OpaqueImageIsCopiedExactly) {
  std::mt19937 rng(7);
  const VekAlphaType layouts[] = {VEK_ALPHA_NONE, VEK_ALPHA_STRAIGHT, VEK_ALPHA_PREMULTIPLIED};
  for (int depth : {8, 16})
    for (VekAlphaType dest_alpha : layouts)
      for (VekAlphaType image_alpha : layouts)
        for (int n_chan : {1, 3, 4}) {
          const int width = 9, bytes = depth / 8;
          // Samples per pixel in the destination and in the image. They differ when only one side
          // has alpha, so the checks below index each row with its own step.
          const int dk = n_chan + (dest_alpha != VEK_ALPHA_NONE), ik = n_chan + (image_alpha != VEK_ALPHA_NONE);
          const uint32_t max = depth == 8 ? 0xff : 0xffff;
          std::vector<uint32_t> image(static_cast<size_t>(width) * ik);
          for (int x = 0; x < width; x++) {
            // Column 0 holds the largest sample and column 1 zero, where rounding errors at the
            // ends of the range would show; the others are random.
            for (int c = 0; c < n_chan; c++) image[x * ik + c] = x == 0 ? max : x == 1 ? 0 : rng() % (max + 1);
            // With alpha at its maximum, straight and premultiplied colours are the same numbers,
            // so one expected value serves every layout.
            if (image_alpha != VEK_ALPHA_NONE) image[x * ik + n_chan] = max;
          }
          std::vector<uint8_t> row(image.size() * bytes);
          for (size_t i = 0; i < image.size(); i++) {
            uint16_t v = static_cast<uint16_t>(image[i]);
            if (bytes == 1)
              row[i] = static_cast<uint8_t>(v);
            else
              std::memcpy(&row[2 * i], &v, 2);
          }
          std::vector<uint8_t> dest(static_cast<size_t>(width) * dk * bytes);
          // Random old pixels would show through if any part of the destination were still mixed
          // in.
          for (auto &v : dest) v = static_cast<uint8_t>(rng());
          RenderLog log;
          // A stride of 0 is enough because there is only one row to reach.
          VekRender *r = vek_render_new(0, 0, width, 1, dest.data(), 0, n_chan, depth, dest_alpha, nullptr);
          ProbeImage::attach(r, &log, 0, depth, image_alpha, row);
          vek_render_invoke(r);
          for (int x = 0; x < width; x++) {
            for (int c = 0; c < dk; c++) {
              uint32_t got = bytes == 1 ? dest[x * dk + c] : samples16(dest)[x * dk + c];
              // A destination alpha has to end at its maximum even when the image has no alpha
              // sample of its own.
              uint32_t want = c < n_chan ? image[x * ik + c] : max;
              ASSERT_EQ(got, want) << "depth " << depth << " dest alpha " << dest_alpha << " image alpha "
                                   << image_alpha << " n_chan " << n_chan << " x " << x << " c " << c;
            }
          }
        }
}

// ---- Solid image source ------------------------------------------------------------

// Row of 256 pixels whose column i is covered i / 255: column i shows entry
// i of the solid source's blend table on the fast path.
std::vector<VekCoverageRun> level_runs() {
  std::vector<VekCoverageRun> runs;
  // The level sits above bit 16 with the rounding half below it: column 128 gets 0x808000. Column
  // 0 gets 0x8000, which is no coverage.
  for (int i = 0; i < 256; i++) runs.push_back({i, (static_cast<uint32_t>(i) << 16) + 0x8000});
  runs.push_back({256, 0x8000});
  return runs;
}

TEST(RenderSolid, FastPathBlendTable) {
  struct Case {
    uint32_t clear;
    uint16_t color[3];
  } cases[] = {{0xffffff, {0, 0, 0}},
               {0x000000, {0xffff, 0xffff, 0xffff}},
               {0x10ff80, {0x2020, 0, 0xffff}},
               {0x7f3a05, {0xc1c1, 0x3b3b, 0x9999}}};
  // Both ends of the table must match exactly: column 0 the clear colour, column 255 the painted
  // one. Entries between may differ from the exact blend by half a step, with a little slack for
  // rounding.
  for (const Case &c : cases) {
    std::vector<uint8_t> buf(3 * 256);
    RenderLog log;
    VekRender *r = vek_render_new(0, 0, 256, 1, buf.data(), 3 * 256, 3, 8, VEK_ALPHA_NONE, nullptr);
    vek_render_clear_rgb(r, c.clear);
    // Score 10 makes this mask the driver, so its runs reach the image source directly and no mask
    // row closes the fast path.
    ProbeMask::attach(r, &log, "runs", 10, level_runs());
    vek_render_image_solid(r, c.color);
    vek_render_invoke(r);
    ASSERT_EQ(log.callbacks.size(), 1u); // the image source alone writes the row
    for (int ch = 0; ch < 3; ch++) {
      // Channel 0 is the top byte of the clear value: 0x10ff80 gives 0x10, 0xff and 0x80.
      int bg = (c.clear >> (16 - 8 * ch)) & 0xff, fg = static_cast<int>(vek_render_r8(c.color[ch]));
      EXPECT_EQ(buf[ch], bg);
      EXPECT_EQ(buf[3 * 255 + ch], fg);
      for (int i = 0; i < 256; i++) {
        double exact = bg + (fg - bg) * i / 255.0;
        EXPECT_NEAR(buf[3 * i + ch], exact, 0.51) << "entry " << i << " channel " << ch;
      }
    }
  }
  // White cleared, black painted: entry 128 holds 0x7f in each channel.
  std::vector<uint8_t> buf(3 * 256);
  RenderLog log;
  VekRender *r = vek_render_new(0, 0, 256, 1, buf.data(), 3 * 256, 3, 8, VEK_ALPHA_NONE, nullptr);
  vek_render_clear_rgb(r, 0xffffff);
  ProbeMask::attach(r, &log, "runs", 10, level_runs());
  const uint16_t black[3] = {0, 0, 0};
  vek_render_image_solid(r, black);
  vek_render_invoke(r);
  // 255 - 255 * 128 / 255 = 127, which is 0x7f with nothing left to round.
  EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 3 * 128, buf.begin() + 3 * 129),
            (std::vector<uint8_t>{0x7f, 0x7f, 0x7f}));
}

TEST(RenderSolid, FastPathRowsOutsideRunsGetTheClearColour) {
  struct Case {
    std::vector<VekCoverageRun> runs;
    std::vector<uint8_t> red; // red byte per column; the colour is red on blue
  } cases[] = {
      {{}, {0, 0, 0, 0, 0, 0}},
      {{{2, kFull}}, {0, 0, 0, 0, 0, 0}},
      {{{2, kFull}, {4, 0x8000}}, {0, 0, 255, 255, 0, 0}},
      {{{1, kFull}, {2, 0x800000}, {3, 0x8000}}, {0, 255, 128, 0, 0, 0}},
  };
  // A list without a closing entry paints nothing, even if its single run is full. Columns before,
  // between and after covered runs still have to be written with the clear colour, since no
  // separate clear runs; the 0x33 fill would reveal a skipped one. Alpha 0x800000 selects entry
  // 128, giving red 128 and blue 127.
  for (const Case &c : cases) {
    std::vector<uint8_t> buf(18, 0x33);
    RenderLog log;
    VekRender *r = vek_render_new(0, 0, 6, 1, buf.data(), 18, 3, 8, VEK_ALPHA_NONE, nullptr);
    vek_render_clear_rgb(r, 0x0000ff);
    ProbeMask::attach(r, &log, "runs", 10, c.runs);
    const uint16_t red[3] = {0xffff, 0, 0};
    vek_render_image_solid(r, red);
    vek_render_invoke(r);
    for (int x = 0; x < 6; x++) {
      EXPECT_EQ(buf[3 * x], c.red[x]) << x;
      EXPECT_EQ(buf[3 * x + 1], 0);
      EXPECT_EQ(buf[3 * x + 2], 255 - c.red[x]) << x;
    }
  }
}

TEST(RenderSolid, GeneralPathWithoutClear) {
  std::vector<uint8_t> buf(18, 0);
  RenderLog log;
  VekRender *r = vek_render_new(0, 0, 6, 1, buf.data(), 18, 3, 8, VEK_ALPHA_NONE, nullptr);
  // Without a clear the solid source fills an image row and leaves blending to the compositing
  // callback, so columns 0 and 3 to 5 keep the old zeros.
  ProbeMask::attach(r, &log, "runs", 10, {{1, kFull}, {3, 0x8000}});
  const uint16_t color[3] = {0x1111, 0x2222, 0x3333};
  vek_render_image_solid(r, color);
  vek_render_invoke(r);
  ASSERT_EQ(log.callbacks.size(), 2u);
  EXPECT_EQ(log.callbacks[1], &vek_render_composite_8_obj);
  EXPECT_EQ(log.image_depth, 8);
  EXPECT_EQ(log.image_alpha, VEK_ALPHA_NONE);
  EXPECT_EQ(buf, (std::vector<uint8_t>{0, 0, 0, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A mask row (here from a buffer mask) sends a cleared RGB render down the
// general path, so the mask applies: the fast path reads the runs alone.
TEST(RenderSolid, MaskRowDisablesTheFastPath) {
  std::vector<uint8_t> buf(12, 0x33);
  const uint8_t mask[4] = {0, 255, 128, 255};
  RenderLog log;
  VekRender *r = vek_render_new(0, 0, 4, 1, buf.data(), 12, 3, 8, VEK_ALPHA_NONE, nullptr);
  vek_render_clear_rgb(r, 0xffffff);
  vek_render_mask(r, 0, 0, 4, 1, mask, 4);
  // The driver covers all four columns, so the result depends on the buffer mask alone: 0 keeps
  // white, 255 gives black, and 128 leaves 255 - 128 = 127.
  ProbeMask::attach(r, &log, "runs", 10, {{0, kFull}, {4, 0x8000}});
  const uint16_t black[3] = {0, 0, 0};
  vek_render_image_solid(r, black);
  vek_render_invoke(r);
  // The mask row is filled before the clear, and the image source follows between the clear and
  // the compositing, which needs both rows ready.
  ASSERT_EQ(log.callbacks.size(), 4u);
  EXPECT_EQ(log.callbacks[1], &vek_render_clear_rgb8_obj);
  EXPECT_EQ(log.callbacks[3], &vek_render_composite_8_obj);
  EXPECT_EQ(buf, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 127, 127, 127, 0, 0, 0}));
}

// Every channel count at depths 8 and 16 gets an image row of its own depth.
TEST(RenderSolid, AnyChannelCountAtDepths8And16) {
  struct Case {
    int n_chan, depth;
    VekAlphaType alpha;
  } cases[] = {{1, 8, VEK_ALPHA_NONE},   {4, 8, VEK_ALPHA_STRAIGHT}, {3, 8, VEK_ALPHA_PREMULTIPLIED},
               {3, 16, VEK_ALPHA_NONE},  {1, 16, VEK_ALPHA_NONE},    {4, 16, VEK_ALPHA_STRAIGHT},
               {16, 16, VEK_ALPHA_NONE}, {16, 8, VEK_ALPHA_STRAIGHT}};
  for (const Case &c : cases) {
    const int width = 3, k = c.n_chan + (c.alpha != VEK_ALPHA_NONE), bytes = c.depth / 8;
    std::vector<uint8_t> buf(static_cast<size_t>(width) * k * bytes, 0);
    uint16_t color[16];
    // The cast wraps from the fifteenth channel on (0x1234 * 15 becomes 0x110c), but the sixteen
    // values stay different, so swapped channels are noticed.
    for (int i = 0; i < 16; i++) color[i] = static_cast<uint16_t>(0x1234 * (i + 1));
    RenderLog log;
    VekRender *r = vek_render_new(0, 0, width, 1, buf.data(), 0, c.n_chan, c.depth, c.alpha, nullptr);
    ProbeMask::attach(r, &log, "runs", 10, {{1, kFull}, {3, 0x8000}});
    vek_render_image_solid(r, color);
    vek_render_invoke(r);
    EXPECT_EQ(log.image_depth, c.depth);
    for (int x = 0; x < width; x++)
      for (int ch = 0; ch < k; ch++) {
        uint32_t got = bytes == 1 ? buf[x * k + ch] : samples16(buf)[x * k + ch];
        uint32_t max = c.depth == 8 ? 255 : 0xffff;
        // Column 0 lies before the run and stays 0, alpha included. Covered columns get full alpha
        // and the colour in the destination's depth: reduced for 8 bits, unchanged for 16. At full
        // coverage premultiplied colours need no scaling, so they share the rule.
        uint32_t want = x == 0 ? 0 : ch == c.n_chan ? max : c.depth == 8 ? vek_render_r8(color[ch]) : color[ch];
        ASSERT_EQ(got, want) << c.n_chan << " " << c.depth << " " << c.alpha << " x " << x << " ch " << ch;
      }
  }
}

} // namespace
