// Pixel buffer records: construction, release, duplication.  The module
// never reads or writes pixels except to copy them in vek_pixbuf_duplicate.
#include "vek_pixbuf.h"

#include <cstring>

#include "vek_misc_private.h"

namespace {

// Destroy function of buffers that own malloc'd pixels.
void vek_pixel_destroy(void * /* destroy_data */, void *pixels) { std::free(pixels); }

VekPixBuf *new_pixbuf(unsigned char *pixels, int n_channels, int has_alpha, int width, int height, int rowstride,
                      void *destroy_data, VekDestroyNotify destroy) {
  VekPixBuf *pixbuf = vek_new<VekPixBuf>(1);
  pixbuf->format = VEK_PIX_RGB;
  pixbuf->n_channels = n_channels;
  pixbuf->has_alpha = has_alpha;
  pixbuf->bits_per_sample = 8;
  pixbuf->pixels = pixels;
  pixbuf->width = width;
  pixbuf->height = height;
  pixbuf->rowstride = rowstride;
  pixbuf->destroy_data = destroy_data;
  pixbuf->destroy = destroy;
  return pixbuf;
}

// Byte count of the pixel data: (height - 1) full rows and the pixel bytes
// of the last row, the last row's padding excluded.  Computed in 64 bits;
// 0 when the buffer has no rows, a negative width or a layout that gives no
// bytes.
size_t pixel_bytes(const VekPixBuf *pixbuf) {
  if (pixbuf->height <= 0 || pixbuf->width < 0) return 0;
  long long bytes_per_pixel = (static_cast<long long>(pixbuf->n_channels) * pixbuf->bits_per_sample + 7) / 8;
  long long size = static_cast<long long>(pixbuf->height - 1) * pixbuf->rowstride + bytes_per_pixel * pixbuf->width;
  return size > 0 ? static_cast<size_t>(size) : 0;
}

} // namespace

VekPixBuf *vek_pixbuf_new_rgb_dnotify(unsigned char *pixels, int width, int height, int rowstride, void *destroy_data,
                                      VekDestroyNotify destroy) {
  return new_pixbuf(pixels, 3, 0, width, height, rowstride, destroy_data, destroy);
}

VekPixBuf *vek_pixbuf_new_rgba_dnotify(unsigned char *pixels, int width, int height, int rowstride, void *destroy_data,
                                       VekDestroyNotify destroy) {
  return new_pixbuf(pixels, 4, 1, width, height, rowstride, destroy_data, destroy);
}

// The const constructors store the caller's pointer in the record's plain
// field; no function of the library writes through it.
VekPixBuf *vek_pixbuf_new_const_rgb(const unsigned char *pixels, int width, int height, int rowstride) {
  return vek_pixbuf_new_rgb_dnotify(const_cast<unsigned char *>(pixels), width, height, rowstride, nullptr, nullptr);
}

VekPixBuf *vek_pixbuf_new_const_rgba(const unsigned char *pixels, int width, int height, int rowstride) {
  return vek_pixbuf_new_rgba_dnotify(const_cast<unsigned char *>(pixels), width, height, rowstride, nullptr, nullptr);
}

VekPixBuf *vek_pixbuf_new_rgb(unsigned char *pixels, int width, int height, int rowstride) {
  return vek_pixbuf_new_rgb_dnotify(pixels, width, height, rowstride, nullptr, vek_pixel_destroy);
}

VekPixBuf *vek_pixbuf_new_rgba(unsigned char *pixels, int width, int height, int rowstride) {
  return vek_pixbuf_new_rgba_dnotify(pixels, width, height, rowstride, nullptr, vek_pixel_destroy);
}

void vek_pixbuf_free(VekPixBuf *pixbuf) {
  if (!pixbuf) return;
  VekDestroyNotify destroy = pixbuf->destroy;
  void *destroy_data = pixbuf->destroy_data;
  unsigned char *pixels = pixbuf->pixels;
  pixbuf->destroy = nullptr;
  pixbuf->destroy_data = nullptr;
  pixbuf->pixels = nullptr;
  if (destroy) destroy(destroy_data, pixels);
  std::free(pixbuf);
}

void vek_pixbuf_free_shallow(VekPixBuf *pixbuf) { std::free(pixbuf); }  // free(NULL) is a no-op

VekPixBuf *vek_pixbuf_duplicate(const VekPixBuf *pixbuf) {
  size_t size = pixbuf->pixels ? pixel_bytes(pixbuf) : 0;
  unsigned char *pixels = nullptr;
  if (size > 0) {
    pixels = vek_new<unsigned char>(size);
    std::memcpy(pixels, pixbuf->pixels, size);
  }
  VekPixBuf *copy = new_pixbuf(pixels, pixbuf->n_channels, pixbuf->has_alpha, pixbuf->width, pixbuf->height,
                               pixbuf->rowstride, nullptr, vek_pixel_destroy);
  copy->format = pixbuf->format;
  copy->bits_per_sample = pixbuf->bits_per_sample;
  return copy;
}
