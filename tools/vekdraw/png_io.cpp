// libpng reports errors by calling an error function that must not return;
// ours records the message and long-jumps back to the setjmp in the function
// that started the operation.  The rules that make this safe in C++:
//  - the function that calls setjmp holds only trivially destructible locals
//    (a long jump skips destructors) and changes none of them after the
//    setjmp: everything the error path needs lives in a state record reached
//    through a pointer set before it;
//  - memory that must be released on the error path (the pixel block, the
//    row pointers) is malloc'ed into that record and freed by the caller.
// The vectors and strings of the public interface are filled only after the
// libpng part has returned normally.
#include "png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vekdraw {
namespace {

struct PngState {
  const uint8_t *data = nullptr; // decoding: the encoded bytes
  size_t size = 0;
  size_t pos = 0;
  char message[200] = {};
  uint8_t *pixels = nullptr; // decoding: malloc'ed RGBA block
  png_bytep *rows = nullptr; // malloc'ed row pointers
};

void record_error(png_structp png, png_const_charp message) {
  PngState *s = static_cast<PngState *>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message != nullptr ? message : "libpng error");
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  PngState *s = static_cast<PngState *>(png_get_io_ptr(png));
  if (length > s->size - s->pos) png_error(png, "truncated PNG data");
  std::memcpy(out, s->data + s->pos, length);
  s->pos += length;
}

// Decodes s->data into s->pixels (straight RGBA).  Returns false with
// s->message set on failure.
bool decode_rgba(PngState *s, int *p_width, int *p_height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, record_error, ignore_warning);
  if (png == nullptr) {
    std::snprintf(s->message, sizeof s->message, "cannot create a PNG reader");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (s->message[0] == '\0') std::snprintf(s->message, sizeof s->message, "cannot create a PNG reader");
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, s, read_from_memory);
  png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
  // Ancillary chunks (text, profiles) are bounded too.
  png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (static_cast<long long>(width) * height > kPngMaxPixels) png_error(png, "image too large");

  // Every colour type and depth to 8-bit RGBA.
  int color_type = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected PNG row layout");

  const size_t stride = static_cast<size_t>(width) * 4;
  s->pixels = static_cast<uint8_t *>(std::malloc(stride * height));
  s->rows = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * height));
  if (s->pixels == nullptr || s->rows == nullptr) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; y++) s->rows[y] = s->pixels + y * stride;
  png_read_image(png, s->rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *p_width = static_cast<int>(width);
  *p_height = static_cast<int>(height);
  return true;
}

// Writes the rows to an open file; false with s->message on failure.
bool encode_rgba(PngState *s, std::FILE *file, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, record_error, ignore_warning);
  if (png == nullptr) {
    std::snprintf(s->message, sizeof s->message, "cannot create a PNG writer");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (s->message[0] == '\0') std::snprintf(s->message, sizeof s->message, "cannot create a PNG writer");
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Speed over size: libpng's default tries every row filter and zlib level
  // 6, several times the work of one filter (Sub suits the smooth rows of
  // rendered artwork) at level 3, for files a few per cent smaller.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_write_image(png, s->rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

bool png_decode(const uint8_t *data, size_t size, RgbaImage *image, std::string *error) {
  image->width = image->height = 0;
  image->pixels.clear();
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    *error = "not a PNG image";
    return false;
  }
  PngState s;
  s.data = data;
  s.size = size;
  int width = 0, height = 0;
  bool ok = decode_rgba(&s, &width, &height);
  if (ok) {
    image->width = width;
    image->height = height;
    image->pixels.assign(s.pixels, s.pixels + static_cast<size_t>(width) * height * 4);
  } else {
    *error = s.message;
  }
  std::free(s.pixels);
  std::free(s.rows);
  return ok;
}

bool png_read_file(const std::string &path, RgbaImage *image, std::string *error) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  bool read_failed = std::ferror(file) != 0;
  std::fclose(file);
  if (read_failed) {
    *error = path + ": read error";
    return false;
  }
  if (!png_decode(bytes.data(), bytes.size(), image, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool png_write_file(const std::string &path, const uint8_t *rgba, int width, int height, std::string *error) {
  if (width <= 0 || height <= 0) {
    *error = path + ": empty image";
    return false;
  }
  const bool to_stdout = path == "-";
  std::FILE *file = to_stdout ? stdout : std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  PngState s;
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; y++)
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
  s.rows = rows.data();
  bool ok = encode_rgba(&s, file, width, height);
  s.rows = nullptr;
  bool close_failed = to_stdout ? std::fflush(file) != 0 : std::fclose(file) != 0;
  if (!ok) {
    *error = path + ": " + s.message;
    return false;
  }
  if (close_failed) {
    *error = path + ": write error";
    return false;
  }
  return true;
}

} // namespace vekdraw
