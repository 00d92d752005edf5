// PNG files in and out of vekdraw, through libpng.
//
// An RgbaImage holds width * height pixels of four bytes (red, green, blue,
// alpha), straight (not premultiplied) alpha, rows of 4 * width bytes, top
// row first.  Decoding converts every PNG colour type and bit depth to that
// layout; images larger than kPngMaxSide on a side or kPngMaxPixels in all
// are refused before any pixel memory is allocated, so a hostile header
// cannot make the tool allocate without bound.
#ifndef VEKDRAW_PNG_IO_H
#define VEKDRAW_PNG_IO_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vekdraw {

// Largest side and pixel count of a decoded image: 16384 px a side, and
// 64 Mpx (256 MiB of RGBA) in all.
constexpr int kPngMaxSide = 16384;
constexpr long long kPngMaxPixels = 64LL * 1024 * 1024;

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels; // straight RGBA, 4 * width bytes a row
};

// Decodes a PNG held in memory.  On failure returns false with a reason in
// *error (the image is then left empty).
bool png_decode(const uint8_t *data, size_t size, RgbaImage *image, std::string *error);

// Reads and decodes a PNG file.
bool png_read_file(const std::string &path, RgbaImage *image, std::string *error);

// Writes straight RGBA pixels (rows of 4 * width bytes) as an 8-bit RGBA PNG
// file; "-" writes to standard output.  On failure returns false with a
// reason in *error.
bool png_write_file(const std::string &path, const uint8_t *rgba, int width, int height, std::string *error);

} // namespace vekdraw

#endif
