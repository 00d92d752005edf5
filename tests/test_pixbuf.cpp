// Pixel buffers: ownership of the three kinds of buffer and duplication.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "libvek.h"

namespace {

// Keeps what the destroy notification received. Tests pass the log itself as destroy_data, so data
// has to come back as the log's own address, and calls tells zero, one and repeated notifications
// apart.
struct DestroyLog {
  int calls = 0;
  void *data = nullptr;
  void *pixels = nullptr;
};

void log_destroy(void *destroy_data, void *pixels) {
  DestroyLog *log = static_cast<DestroyLog *>(destroy_data);
  log->calls++;
  log->data = destroy_data;
  log->pixels = pixels;
}

} // namespace

TEST(PixBuf, ConstructorsFillTheRecord) {
  unsigned char pixels[64] = {};
  struct Case {
    VekPixBuf *buf;
    int n_channels, has_alpha;
  } cases[] = {
      {vek_pixbuf_new_const_rgb(pixels, 4, 2, 16), 3, 0},
      {vek_pixbuf_new_const_rgba(pixels, 4, 2, 16), 4, 1},
      {vek_pixbuf_new_rgb_dnotify(pixels, 4, 2, 16, nullptr, nullptr), 3, 0},
      {vek_pixbuf_new_rgba_dnotify(pixels, 4, 2, 16, nullptr, nullptr), 4, 1},
  };
  // None of the four constructors takes over the array here: without a notify function destroy
  // stays null, so freeing leaves pixels alone. Rows are 16 bytes apart, which leaves 4 bytes of
  // padding after 4 RGB pixels and none after 4 RGBA ones.
  for (const Case &c : cases) {
    EXPECT_EQ(c.buf->format, VEK_PIX_RGB);
    EXPECT_EQ(c.buf->n_channels, c.n_channels);
    EXPECT_EQ(c.buf->has_alpha, c.has_alpha);
    EXPECT_EQ(c.buf->bits_per_sample, 8);
    EXPECT_EQ(c.buf->pixels, pixels);
    EXPECT_EQ(c.buf->width, 4);
    EXPECT_EQ(c.buf->height, 2);
    EXPECT_EQ(c.buf->rowstride, 16);
    EXPECT_EQ(c.buf->destroy, nullptr);
    vek_pixbuf_free(c.buf); // frees the record only: pixels is on the stack
  }
  EXPECT_EQ(pixels[0], 0);
}

TEST(PixBuf, DnotifyDestroysOnceWithDataThenPixels) {
  unsigned char pixels[12];
  DestroyLog log;
  VekPixBuf *buf = vek_pixbuf_new_rgba_dnotify(pixels, 1, 3, 4, &log, log_destroy);
  vek_pixbuf_free(buf);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.data, &log);
  EXPECT_EQ(log.pixels, pixels);
}

TEST(PixBuf, ShallowFreeNeverDestroys) {
  unsigned char pixels[12];
  DestroyLog log;
  vek_pixbuf_free_shallow(vek_pixbuf_new_rgb_dnotify(pixels, 1, 3, 4, &log, log_destroy));
  EXPECT_EQ(log.calls, 0);
  // A buffer that owns its pixels keeps them after a shallow free.
  unsigned char *owned = static_cast<unsigned char *>(std::malloc(12));
  // This constructor hands the block to the record, yet the shallow free has to leave it alone. If
  // it released the block, the write below would touch freed memory and std::free would release it
  // twice.
  vek_pixbuf_free_shallow(vek_pixbuf_new_rgb(owned, 1, 3, 4));
  owned[11] = 7; // still ours
  std::free(owned);
}

TEST(PixBuf, PlainConstructorsOwnTheirPixels) {
  // The leak checker of the sanitizer build sees these blocks released.
  vek_pixbuf_free(vek_pixbuf_new_rgb(static_cast<unsigned char *>(std::malloc(30)), 10, 1, 30));
  VekPixBuf *buf = vek_pixbuf_new_rgba(static_cast<unsigned char *>(std::malloc(40)), 10, 1, 40);
  EXPECT_EQ(buf->n_channels, 4);
  EXPECT_NE(buf->destroy, nullptr);
  vek_pixbuf_free(buf);
}

TEST(PixBuf, DuplicateCopiesFullRowsAndTheLastRowsPixels) {
  // 10 x 3 RGB, stride 32: 2 * 32 + 30 = 94 bytes.  The source block is
  // exactly that long, so copying a full last row would read past it.
  unsigned char *src = static_cast<unsigned char *>(std::malloc(94));
  // Since 7 is odd, the 94 values all differ modulo 256, so a row copied to the wrong place cannot
  // compare equal by chance.
  for (int i = 0; i < 94; i++) src[i] = static_cast<unsigned char>(i * 7 + 1);
  VekPixBuf *orig = vek_pixbuf_new_const_rgb(src, 10, 3, 32);
  VekPixBuf *copy = vek_pixbuf_duplicate(orig);
  EXPECT_NE(copy->pixels, src);
  EXPECT_EQ(copy->rowstride, 32);
  EXPECT_EQ(copy->width, 10);
  EXPECT_EQ(copy->height, 3);
  EXPECT_EQ(copy->n_channels, 3);
  EXPECT_EQ(copy->has_alpha, 0);
  EXPECT_EQ(std::memcmp(copy->pixels, src, 94), 0);
  vek_pixbuf_free(copy); // owns its pixels: released here
  vek_pixbuf_free(orig);
  std::free(src);

  // Two RGBA pixels fill the 8-byte stride, so 8 + 8 = 16 bytes are copied. Only the layout fields
  // are compared here; the contents don't matter.
  unsigned char rgba[2 * 8];
  VekPixBuf *orig4 = vek_pixbuf_new_const_rgba(rgba, 2, 2, 8);
  VekPixBuf *copy4 = vek_pixbuf_duplicate(orig4);
  EXPECT_EQ(copy4->has_alpha, 1);
  EXPECT_EQ(copy4->n_channels, 4);
  vek_pixbuf_free(copy4);
  vek_pixbuf_free(orig4);
}

TEST(PixBuf, DuplicateOfABufferWithoutColumnsCopiesItsFullRows) {
  // Width 0, height 3, stride 8: 2 * 8 + 0 = 16 bytes.
  unsigned char *src = static_cast<unsigned char *>(std::malloc(16));
  for (int i = 0; i < 16; i++) src[i] = static_cast<unsigned char>(i + 1);
  VekPixBuf *orig = vek_pixbuf_new_const_rgb(src, 0, 3, 8);
  VekPixBuf *copy = vek_pixbuf_duplicate(orig);
  // Stops the test on null, because memcmp would read through the pointer.
  ASSERT_NE(copy->pixels, nullptr);
  EXPECT_NE(copy->pixels, src);
  EXPECT_EQ(std::memcmp(copy->pixels, src, 16), 0);
  vek_pixbuf_free(copy);
  vek_pixbuf_free(orig);
  std::free(src);
}

TEST(PixBuf, DuplicateOfABufferWithoutRowsHasNoPixelBytes) {
  unsigned char dummy[1];
  // Without rows there is no last row to add: the size rule used above would give -4 * 32 + 30 =
  // -98 bytes for height -3. The copy therefore has null pixels while keeping the height as given,
  // and freeing it must cope with that.
  for (int height : {0, -3}) {
    VekPixBuf *orig = vek_pixbuf_new_const_rgb(dummy, 10, height, 32);
    VekPixBuf *copy = vek_pixbuf_duplicate(orig);
    EXPECT_EQ(copy->pixels, nullptr) << "height " << height;
    EXPECT_EQ(copy->height, height);
    vek_pixbuf_free(copy);
    vek_pixbuf_free(orig);
  }
}
