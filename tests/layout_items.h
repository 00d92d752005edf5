/* The record layout facts compared between C and C++: sizes and field
 * offsets of every public record.  Extend the list when a record is added. */
#ifndef VEK_TEST_LAYOUT_ITEMS_H
#define VEK_TEST_LAYOUT_ITEMS_H

#include <stddef.h>

#include "libvek.h"

/* Expands the macro passed as X once per layout fact, so one list can yield the same sequence of
   numbers in separately compiled units. Entries carry no names at run time: a value is known only
   by its position, so every unit being compared must be built from the same list. No separator
   stands between entries, so X has to supply its own statement end or comma. Offsets are listed
   beside sizes because swapping two fields of equal size can leave sizeof unchanged while the
   offsets move. Every line but the last needs its trailing backslash, or the list ends early. */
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
  X(sizeof(VekCoverageRun))                                                                                            \
  X(offsetof(VekCoverageRun, alpha))                                                                                   \
  X(sizeof(VekRenderCallback))                                                                                         \
  X(offsetof(VekRenderCallback, done))                                                                                 \
  X(sizeof(VekImageSource))                                                                                            \
  X(offsetof(VekImageSource, negotiate))                                                                               \
  X(sizeof(VekMaskSource))                                                                                             \
  X(offsetof(VekMaskSource, can_drive))                                                                                \
  X(offsetof(VekMaskSource, invoke_driver))                                                                            \
  X(offsetof(VekMaskSource, prepare))                                                                                  \
  X(sizeof(VekRender))                                                                                                 \
  X(offsetof(VekRender, dest_buf))                                                                                     \
  X(offsetof(VekRender, dest_stride))                                                                                  \
  X(offsetof(VekRender, n_chan))                                                                                       \
  X(offsetof(VekRender, depth))                                                                                        \
  X(offsetof(VekRender, dest_alpha))                                                                                   \
  X(offsetof(VekRender, clear_requested))                                                                              \
  X(offsetof(VekRender, clear_pixel))                                                                                  \
  X(offsetof(VekRender, global_opacity))                                                                               \
  X(offsetof(VekRender, composite_mode))                                                                               \
  X(offsetof(VekRender, alpha_gamma))                                                                                  \
  X(offsetof(VekRender, mask_row))                                                                                     \
  X(offsetof(VekRender, image_depth))                                                                                  \
  X(offsetof(VekRender, image_alpha))                                                                                  \
  X(offsetof(VekRender, image_row))                                                                                    \
  X(offsetof(VekRender, n_runs))                                                                                       \
  X(offsetof(VekRender, runs))                                                                                         \
  X(offsetof(VekRender, n_span_edges))                                                                                 \
  X(offsetof(VekRender, span_edges))                                                                                   \
  X(offsetof(VekRender, want_spans))                                                                                   \
  X(offsetof(VekRender, image_source))                                                                                 \
  X(offsetof(VekRender, n_mask_sources))                                                                               \
  X(offsetof(VekRender, mask_sources))                                                                                 \
  X(offsetof(VekRender, n_row_callbacks))                                                                              \
  X(offsetof(VekRender, row_callbacks))                                                                                \
  X(sizeof(VekGradientStop))                                                                                           \
  X(offsetof(VekGradientStop, color))                                                                                  \
  X(sizeof(VekLinearGradient))                                                                                         \
  X(offsetof(VekLinearGradient, spread))                                                                               \
  X(offsetof(VekLinearGradient, n_stops))                                                                              \
  X(offsetof(VekLinearGradient, stops))                                                                                \
  X(sizeof(VekRadialGradient))                                                                                         \
  X(offsetof(VekRadialGradient, fx))                                                                                   \
  X(offsetof(VekRadialGradient, fy))                                                                                   \
  X(offsetof(VekRadialGradient, n_stops))                                                                              \
  X(offsetof(VekRadialGradient, stops))                                                                                \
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
  X(offsetof(VekSvpRenderAAIter, steps))                                                                               \
  X(offsetof(VekAlphaGamma, linear_bits))                                                                              \
  X(offsetof(VekAlphaGamma, to_linear))                                                                                \
  X(offsetof(VekAlphaGamma, from_linear))                                                                              \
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
