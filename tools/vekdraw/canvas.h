// The pixels vekdraw draws into.
//
// A Canvas holds width * height pixels of premultiplied RGBA, 8 bits a
// sample, rows of 4 * width bytes, top row first; (0, 0, 0, 0) is
// transparent.  Premultiplied, because that is what the render pipeline
// composites into without a division per sample, and a layer composited onto
// another is exact in that form.  Invariants:
//  - every pixel has r, g, b <= a;
//  - `dirty` bounds every pixel that is not transparent (it may be larger);
//    compositing a layer and converting for output look only inside it.
// The pixel block comes from calloc: the rows a drawing never touches cost
// no memory, which keeps full-size layers of a large canvas cheap.
#ifndef VEKDRAW_CANVAS_H
#define VEKDRAW_CANVAS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vekdraw {

// Largest canvas: 16384 px a side and 32 Mpx (128 MiB) in all.  Sizes
// beyond them are refused with a message instead of allocated.
constexpr int kCanvasMaxSide = 16384;
constexpr long long kCanvasMaxPixels = 32LL * 1024 * 1024;

// A half-open rectangle of pixels; empty when x1 <= x0 or y1 <= y0.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

PixelBox intersect(const PixelBox &a, const PixelBox &b);
PixelBox unite(const PixelBox &a, const PixelBox &b);

class Canvas {
public:
  // A transparent canvas; width and height must lie within the caps (the
  // caller checks them with canvas_size_ok).
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }
  PixelBox bounds() const { return {0, 0, width_, height_}; }
  const PixelBox &dirty() const { return dirty_; }
  void mark_dirty(const PixelBox &box) { dirty_ = unite(dirty_, intersect(box, bounds())); }

  uint8_t *at(int x, int y) { return pixels_.get() + (static_cast<size_t>(y) * width_ + x) * 4; }
  const uint8_t *at(int x, int y) const { return pixels_.get() + (static_cast<size_t>(y) * width_ + x) * 4; }

  // Straight RGBA rows of the whole canvas; with `background`, the canvas
  // composited over that opaque colour first.
  std::vector<uint8_t> straight_rgba(const uint8_t *background_rgb) const;

private:
  struct Free {
    void operator()(uint8_t *p) const;
  };
  int width_, height_;
  std::unique_ptr<uint8_t, Free> pixels_;
  PixelBox dirty_;
};

// True when a width x height canvas fits the caps; otherwise false with the
// reason in *error.
bool canvas_size_ok(long long width, long long height, std::string *error);

} // namespace vekdraw

#endif
