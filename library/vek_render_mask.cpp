// The buffer mask source.
//
// Invariant of the record: x0..x1, y0..y1 is the caller's mask rectangle cut
// to the render's rectangle, and, when that is not empty, mask_buf points to
// the mask byte of (x0, y0).  An empty cut leaves mask_buf as given and is
// never read.
//
// Each row writes all of mask_row: zeros left and right of the rectangle and
// on rows outside it, the mask bytes inside (first source) or their product
// with what is there (later sources).  mask_row samples are bytes at depth 8
// and 16-bit words otherwise, where a mask byte m stands for m * 257.
#include "vek_render_mask.h"

#include <cstdlib>
#include <cstring>

#include "vek_misc_private.h"
#include "vek_render_private.h"

namespace {

struct VekBufferMaskSource {
  VekMaskSource super;
  VekRender *render;
  int first;
  int x0, y0, x1, y1;
  const uint8_t *mask_buf;
  int mask_stride;
};

void vek_render_mask_done(VekRenderCallback *self, VekRender *) { std::free(self); }

int vek_render_mask_can_drive(VekMaskSource *, VekRender *) { return 0; }

void vek_render_mask_render(VekRenderCallback *self, VekRender *render, uint8_t *, int y) {
  const VekBufferMaskSource *z = reinterpret_cast<VekBufferMaskSource *>(self);
  const int width = render->x1 - render->x0;
  if (y < z->y0 || y >= z->y1 || z->x1 <= z->x0) {
    vek_render_mask_zero(render, 0, width);
    return;
  }
  const uint8_t *src = z->mask_buf + static_cast<ptrdiff_t>(y - z->y0) * z->mask_stride;
  const int from = z->x0 - render->x0, n = z->x1 - z->x0;
  vek_render_mask_zero(render, 0, from);
  if (render->depth == 8) {
    uint8_t *dst = render->mask_row + from;
    if (z->first)
      std::memcpy(dst, src, static_cast<size_t>(n));
    else
      for (int i = 0; i < n; i++) dst[i] = src[i] == 0 ? 0 : vek_render_mask_mul8(dst[i], src[i]);
  } else {
    uint8_t *dst = render->mask_row + 2 * static_cast<size_t>(from);
    for (int i = 0; i < n; i++) {
      uint16_t m = static_cast<uint16_t>(src[i] * 257), d = m;
      if (!z->first) {
        std::memcpy(&d, dst + 2 * i, 2);
        d = m == 0 ? 0 : vek_render_mask_mul16(d, m);
      }
      std::memcpy(dst + 2 * i, &d, 2);
    }
  }
  vek_render_mask_zero(render, z->x1 - render->x0, width);
}

void vek_render_mask_prepare(VekMaskSource *self, VekRender *, int first) {
  VekBufferMaskSource *z = reinterpret_cast<VekBufferMaskSource *>(self);
  z->first = first;
  self->super.render = vek_render_mask_render;
}

} // namespace

extern "C" void vek_render_mask(VekRender *render, int x0, int y0, int x1, int y1, const uint8_t *mask_buf,
                                int mask_stride) {
  ptrdiff_t skip_x = 0, skip_y = 0;
  if (x0 < render->x0) {
    skip_x = static_cast<ptrdiff_t>(render->x0) - x0;
    x0 = render->x0;
  }
  if (y0 < render->y0) {
    skip_y = static_cast<ptrdiff_t>(render->y0) - y0;
    y0 = render->y0;
  }
  if (x1 > render->x1) x1 = render->x1;
  if (y1 > render->y1) y1 = render->y1;
  // Move to the first byte used only when there is one: an empty cut may lie
  // wholly outside the caller's buffer.
  if (x1 > x0 && y1 > y0) mask_buf += skip_x + skip_y * mask_stride;

  VekBufferMaskSource *z = vek_new<VekBufferMaskSource>(1);
  std::memset(z, 0, sizeof *z);
  z->super.super.render = nullptr;
  z->super.super.done = vek_render_mask_done;
  z->super.can_drive = vek_render_mask_can_drive;
  z->super.invoke_driver = nullptr;
  z->super.prepare = vek_render_mask_prepare;
  z->render = render;
  z->x0 = x0;
  z->y0 = y0;
  z->x1 = x1;
  z->y1 = y1;
  z->mask_buf = mask_buf;
  z->mask_stride = mask_stride;
  vek_render_add_mask_source(render, &z->super);
}
