/*
 * Pixel storage for drawing, the box arithmetic that tracks which part of it was touched, and the
 * conversion to unpremultiplied output. Boxes passed to mark_dirty are clipped with intersect and
 * merged with unite, and straight_rgba later reads just that merged area. canvas_size_ok has to
 * approve the dimensions before a Canvas is constructed.
 */
#include "canvas.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vekdraw {

// Boxes that don't overlap give x1 < x0 or y1 < y0, which empty() reports as empty.
PixelBox intersect(const PixelBox &a, const PixelBox &b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

PixelBox unite(const PixelBox &a, const PixelBox &b) {
  // A fresh dirty box is {0, 0, 0, 0}; without these two returns, min would stretch each first
  // union to the origin.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void Canvas::Free::operator()(uint8_t *p) const { std::free(p); }

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
  // The zero fill is what makes a new canvas transparent.
  void *block = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
  if (block == nullptr) throw std::bad_alloc();
  pixels_.reset(static_cast<uint8_t *>(block));
}

std::vector<uint8_t> Canvas::straight_rgba(const uint8_t *background_rgb) const {
  const size_t n = static_cast<size_t>(width_) * height_;
  std::vector<uint8_t> out(n * 4, 0);
  if (background_rgb != nullptr)
    for (size_t i = 0; i < n; i++) {
      out[4 * i] = background_rgb[0];
      out[4 * i + 1] = background_rgb[1];
      out[4 * i + 2] = background_rgb[2];
      out[4 * i + 3] = 255;
    }
  // Pixels outside the dirty box keep the background or zeros filled in above.
  for (int y = dirty_.y0; y < dirty_.y1; y++)
    for (int x = dirty_.x0; x < dirty_.x1; x++) {
      const uint8_t *p = at(x, y);
      uint8_t *q = &out[(static_cast<size_t>(y) * width_ + x) * 4];
      const unsigned a = p[3];
      // Skipping here also keeps the division by a below from dividing by zero.
      if (a == 0) continue;
      if (background_rgb != nullptr) {
        // Premultiplied over an opaque colour: p + bg * (1 - a).
        for (int c = 0; c < 3; c++) q[c] = static_cast<uint8_t>(p[c] + (background_rgb[c] * (255 - a) + 127) / 255);
      } else {
        // Straight colour p / a, rounded; r, g, b <= a keeps it within 255.
        for (int c = 0; c < 3; c++) q[c] = static_cast<uint8_t>((p[c] * 255u + a / 2) / a);
        q[3] = static_cast<uint8_t>(a);
      }
    }
  return out;
}

bool canvas_size_ok(long long width, long long height, std::string *error) {
  if (width < 1 || height < 1) {
    *error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is empty";
    return false;
  }
  // The sides are tested first, so the product is formed only for sides within the cap and can't
  // overflow.
  if (width > kCanvasMaxSide || height > kCanvasMaxSide || width * height > kCanvasMaxPixels) {
    *error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " exceeds the limit of " +
             std::to_string(kCanvasMaxSide) + " px a side and " + std::to_string(kCanvasMaxPixels) + " px in all";
    return false;
  }
  return true;
}

} // namespace vekdraw
