/* The record layout facts compared between C and C++: sizes and field
 * offsets of every public record.  Extend the list when a record is added. */
#ifndef VEK_TEST_LAYOUT_ITEMS_H
#define VEK_TEST_LAYOUT_ITEMS_H

#include <stddef.h>

#include "libvek.h"

#define VEK_LAYOUT_ITEMS(X)                                                                                            \
  X(sizeof(VekPoint))                                                                                                  \
  X(offsetof(VekPoint, y))                                                                                             \
  X(sizeof(VekVpath))                                                                                                  \
  X(offsetof(VekVpath, x))                                                                                             \
  X(offsetof(VekVpath, y))                                                                                             \
  X(sizeof(VekBpath))                                                                                                  \
  X(offsetof(VekBpath, x1))                                                                                            \
  X(offsetof(VekBpath, y3))                                                                                            \
  X(sizeof(VekDRect))                                                                                                  \
  X(offsetof(VekDRect, y1))                                                                                            \
  X(sizeof(VekIRect))                                                                                                  \
  X(offsetof(VekIRect, y1))                                                                                            \
  X(sizeof(VekSvpSeg))                                                                                                 \
  X(offsetof(VekSvpSeg, dir))                                                                                          \
  X(offsetof(VekSvpSeg, bbox))                                                                                         \
  X(offsetof(VekSvpSeg, points))                                                                                       \
  X(offsetof(VekSvp, segs))                                                                                            \
  X(sizeof(VekVpathDash))                                                                                              \
  X(offsetof(VekVpathDash, n_lengths))                                                                                 \
  X(offsetof(VekVpathDash, lengths))                                                                                   \
  X(sizeof(VekPixBuf))                                                                                                 \
  X(offsetof(VekPixBuf, n_channels))                                                                                   \
  X(offsetof(VekPixBuf, has_alpha))                                                                                    \
  X(offsetof(VekPixBuf, bits_per_sample))                                                                              \
  X(offsetof(VekPixBuf, pixels))                                                                                       \
  X(offsetof(VekPixBuf, width))                                                                                        \
  X(offsetof(VekPixBuf, height))                                                                                       \
  X(offsetof(VekPixBuf, rowstride))                                                                                    \
  X(offsetof(VekPixBuf, destroy_data))                                                                                 \
  X(offsetof(VekPixBuf, destroy))                                                                                      \
  X(sizeof(VekUta))                                                                                                    \
  X(offsetof(VekUta, y0))                                                                                              \
  X(offsetof(VekUta, width))                                                                                           \
  X(offsetof(VekUta, height))                                                                                          \
  X(offsetof(VekUta, tiles))                                                                                           \
  X(sizeof(VekUtaBbox))

#endif
