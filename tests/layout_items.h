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
  X(sizeof(VekSvpWriter))                                                                                              \
  X(offsetof(VekSvpWriter, add_point))                                                                                 \
  X(offsetof(VekSvpWriter, close_segment))                                                                             \
  X(sizeof(VekSvpWriterRewind))                                                                                        \
  X(offsetof(VekSvpWriterRewind, rule))                                                                                \
  X(offsetof(VekSvpWriterRewind, svp))                                                                                 \
  X(offsetof(VekSvpWriterRewind, n_segs_max))                                                                          \
  X(offsetof(VekSvpWriterRewind, n_points_max))                                                                        \
  X(sizeof(VekStrokeJoin))                                                                                             \
  X(sizeof(VekStrokeCap))                                                                                              \
  X(sizeof(VekSvpRenderAAStep))                                                                                        \
  X(offsetof(VekSvpRenderAAStep, delta))                                                                               \
  X(sizeof(VekSvpRenderAAIter))                                                                                        \
  X(offsetof(VekSvpRenderAAIter, x0))                                                                                  \
  X(offsetof(VekSvpRenderAAIter, x1))                                                                                  \
  X(offsetof(VekSvpRenderAAIter, y))                                                                                   \
  X(offsetof(VekSvpRenderAAIter, next_seg))                                                                            \
  X(offsetof(VekSvpRenderAAIter, active))                                                                              \
  X(offsetof(VekSvpRenderAAIter, n_active))                                                                            \
  X(offsetof(VekSvpRenderAAIter, piece_ix))                                                                            \
  X(offsetof(VekSvpRenderAAIter, piece_x))                                                                             \
  X(offsetof(VekSvpRenderAAIter, piece_dxdy))                                                                          \
  X(offsetof(VekSvpRenderAAIter, steps))                                                                             \
  X(sizeof(VekVpathDash))                                                                                              \
  X(offsetof(VekVpathDash, n_lengths))                                                                                 \
  X(offsetof(VekVpathDash, lengths))

#endif
