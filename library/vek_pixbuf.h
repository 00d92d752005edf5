/* Pixel buffers: an 8-bit RGB or RGBA image in memory, with its layout and
 * the owner of its pixel memory.
 *
 * Invariants of a VekPixBuf made by this module:
 *  - format is VEK_PIX_RGB and bits_per_sample is 8;
 *  - n_channels is 3 with has_alpha 0, or 4 with has_alpha 1 (alpha last,
 *    not premultiplied);
 *  - pixels is the first byte of the top row; row r starts at
 *    pixels + r * rowstride;
 *  - destroy, when not null, is called exactly once, by vek_pixbuf_free, as
 *    destroy(destroy_data, pixels). */
#ifndef VEK_PIXBUF_H
#define VEK_PIXBUF_H

#include "vek_misc.h"

VEK_BEGIN_DECLS

typedef enum VEK_ENUM_INT { VEK_PIX_RGB = 0 } VekPixFormat;

/* Releases pixel memory: first the buffer's destroy_data, then its pixels. */
typedef void (*VekDestroyNotify)(void *destroy_data, void *pixels);

typedef struct {
  VekPixFormat format;
  int n_channels;
  int has_alpha;
  int bits_per_sample;
  unsigned char *pixels;
  int width;
  int height;
  int rowstride;
  void *destroy_data;
  VekDestroyNotify destroy;
} VekPixBuf;

/* The buffer owns pixels, which must come from malloc: vek_pixbuf_free
 * releases them with free(). */
VEK_API VekPixBuf *vek_pixbuf_new_rgb(unsigned char *pixels, int width, int height, int rowstride);
VEK_API VekPixBuf *vek_pixbuf_new_rgba(unsigned char *pixels, int width, int height, int rowstride);

/* The pixels stay the caller's: the library never frees (or writes) them. */
VEK_API VekPixBuf *vek_pixbuf_new_const_rgb(const unsigned char *pixels, int width, int height, int rowstride);
VEK_API VekPixBuf *vek_pixbuf_new_const_rgba(const unsigned char *pixels, int width, int height, int rowstride);

/* vek_pixbuf_free calls destroy(destroy_data, pixels) when destroy is not
 * null. */
VEK_API VekPixBuf *vek_pixbuf_new_rgb_dnotify(unsigned char *pixels, int width, int height, int rowstride,
                                              void *destroy_data, VekDestroyNotify destroy);
VEK_API VekPixBuf *vek_pixbuf_new_rgba_dnotify(unsigned char *pixels, int width, int height, int rowstride,
                                               void *destroy_data, VekDestroyNotify destroy);

/* Releases the pixels through the buffer's destroy function, then the
 * record; NULL is accepted (as by every free function of the library). */
VEK_API void vek_pixbuf_free(VekPixBuf *pixbuf);
/* Releases the record only. */
VEK_API void vek_pixbuf_free_shallow(VekPixBuf *pixbuf);
/* A new buffer owning a private copy of the pixels, with the same layout
 * (row stride included).  The copy holds (height - 1) full rows plus the
 * pixel bytes of the last row; a buffer without rows (or without pixels)
 * gives a copy whose pixels are null. */
VEK_API VekPixBuf *vek_pixbuf_duplicate(const VekPixBuf *pixbuf);

VEK_END_DECLS

#endif
