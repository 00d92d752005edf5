// Test doubles for the render pipeline: an image source and a mask source
// written against the public records, as an application would write its own,
// that report what invocation did with them.
#ifndef VEK_TEST_RENDER_UTIL_H
#define VEK_TEST_RENDER_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libvek.h"

// What invocation showed the test doubles; filled while the render runs (the
// render object itself is gone when vek_render_invoke returns).
struct RenderLog {
  std::vector<const VekRenderCallback *> callbacks; // row list at the first row
  bool image_row_null = true;
  bool mask_row_null = true;
  int image_depth = -1;
  int image_alpha = -1;
  std::vector<int> rows;                         // rows the image source saw
  std::vector<std::vector<VekCoverageRun>> runs; // run list per row
  std::vector<std::vector<uint8_t>> mask_rows;   // mask_row bytes per row
  std::vector<std::vector<uint8_t>> image_rows;  // image_row bytes per row (probe driver only)
  std::vector<std::vector<int>> span_edges;      // span edges per row (want_spans only)
  std::vector<std::string> events;               // "drive", "prepare <first>", "done image", ...
};

// An image source that negotiates what it is told and copies a fixed row of
// pixels into image_row (or, with VEK_IMAGE_SOURCE_COMPOSITES, does nothing).
struct ProbeImage {
  VekImageSource super;
  RenderLog *log;
  int flags;
  int depth;
  VekAlphaType alpha;
  std::vector<uint8_t> row; // one row of image pixels, copied every row
  bool want_spans = false;  // asks for span edges during negotiation

  static void render(VekRenderCallback *self, VekRender *render, uint8_t *, int y) {
    ProbeImage *p = reinterpret_cast<ProbeImage *>(self);
    if (p->log->callbacks.empty()) {
      for (int i = 0; i < render->n_row_callbacks; i++) p->log->callbacks.push_back(render->row_callbacks[i]);
      p->log->image_row_null = render->image_row == nullptr;
      p->log->mask_row_null = render->mask_row == nullptr;
      p->log->image_depth = render->image_depth;
      p->log->image_alpha = render->image_alpha;
    }
    p->log->rows.push_back(y);
    if (render->want_spans)
      p->log->span_edges.emplace_back(render->span_edges, render->span_edges + render->n_span_edges);
    p->log->runs.emplace_back(render->runs, render->runs + (render->n_runs > 0 ? render->n_runs : 0));
    if (render->mask_row != nullptr) {
      size_t bytes = static_cast<size_t>(render->x1 - render->x0) * (render->depth == 8 ? 1 : 2);
      p->log->mask_rows.emplace_back(render->mask_row, render->mask_row + bytes);
    }
    if (render->image_row != nullptr && !p->row.empty()) std::memcpy(render->image_row, p->row.data(), p->row.size());
  }
  static void done(VekRenderCallback *self, VekRender *) {
    ProbeImage *p = reinterpret_cast<ProbeImage *>(self);
    p->log->events.push_back("done image");
    delete p;
  }
  static void negotiate(VekImageSource *self, VekRender *r, int *flags, int *depth, VekAlphaType *alpha) {
    ProbeImage *p = reinterpret_cast<ProbeImage *>(self);
    self->super.render = render;
    if (p->want_spans) r->want_spans = 1;
    *flags = p->flags;
    *depth = p->depth;
    *alpha = p->alpha;
  }

  // Attaches a new probe to the render.
  static void attach(VekRender *r, RenderLog *log, int flags, int depth, VekAlphaType alpha,
                     std::vector<uint8_t> row = {}, bool want_spans = false) {
    ProbeImage *p = new ProbeImage{{{nullptr, done}, negotiate}, log, flags, depth, alpha, std::move(row), want_spans};
    vek_render_add_image_source(r, &p->super);
  }
};

// A mask source with a fixed bid.  Driving, it gives every row the run list
// it holds; prepared, it stores or multiplies the constant coverage `level`
// (8-bit renders only).
struct ProbeMask {
  VekMaskSource super;
  RenderLog *log;
  std::string name;
  int score;
  std::vector<VekCoverageRun> runs;
  uint8_t level = 255;
  int first = -1;

  static void render(VekRenderCallback *self, VekRender *render, uint8_t *, int) {
    ProbeMask *m = reinterpret_cast<ProbeMask *>(self);
    for (int x = 0; x < render->x1 - render->x0; x++)
      render->mask_row[x] = m->first ? m->level : static_cast<uint8_t>(render->mask_row[x] * m->level / 255);
  }
  static void done(VekRenderCallback *self, VekRender *) {
    ProbeMask *m = reinterpret_cast<ProbeMask *>(self);
    m->log->events.push_back("done " + m->name);
    delete m;
  }
  static int can_drive(VekMaskSource *self, VekRender *) { return reinterpret_cast<ProbeMask *>(self)->score; }
  static void invoke_driver(VekMaskSource *self, VekRender *render) {
    ProbeMask *m = reinterpret_cast<ProbeMask *>(self);
    m->log->events.push_back("drive " + m->name);
    for (int i = 0; i < render->n_row_callbacks; i++) m->log->callbacks.push_back(render->row_callbacks[i]);
    m->log->image_row_null = render->image_row == nullptr;
    m->log->mask_row_null = render->mask_row == nullptr;
    m->log->image_depth = render->image_depth;
    m->log->image_alpha = render->image_alpha;
    for (int y = render->y0; y < render->y1; y++) {
      render->n_runs = static_cast<int>(m->runs.size());
      std::copy(m->runs.begin(), m->runs.end(), render->runs);
      vek_render_invoke_callbacks(render, render->dest_buf + (y - render->y0) * render->dest_stride, y);
      if (render->image_row != nullptr) {
        size_t k = static_cast<size_t>(render->n_chan + (render->image_alpha != VEK_ALPHA_NONE));
        size_t bytes = static_cast<size_t>(render->x1 - render->x0) * k * (render->image_depth == 8 ? 1 : 2);
        m->log->image_rows.emplace_back(render->image_row, render->image_row + bytes);
      }
    }
    done(&self->super, render);
  }
  static void prepare(VekMaskSource *self, VekRender *, int first) {
    ProbeMask *m = reinterpret_cast<ProbeMask *>(self);
    m->first = first;
    m->log->events.push_back("prepare " + m->name + " " + std::to_string(first));
    self->super.render = render;
  }

  static void attach(VekRender *r, RenderLog *log, std::string name, int score, std::vector<VekCoverageRun> runs = {},
                     uint8_t level = 255) {
    ProbeMask *m =
        new ProbeMask{{{nullptr, done}, can_drive, invoke_driver, prepare}, log, std::move(name), score, runs, level};
    vek_render_add_mask_source(r, &m->super);
  }
};

// Runs f and returns what it wrote to the standard error stream.
template <typename F> std::string stderr_of(F f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// Full coverage of one pixel in the run unit, bias included.
constexpr uint32_t kFull = 0xff0000 + 0x8000;

#endif
