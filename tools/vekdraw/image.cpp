/*
 * Gets the PNG bytes and pixel size for an image element, from a base64 data: URI or from a file
 * below the SVG's folder. Converter::load_image picks the branch by the href's prefix and turns
 * each failure into a warning, except a missing href or a data: URI without a comma. A file href
 * is first judged by its text alone and then by real paths, since a symbolic link can lead out of
 * the folder when the text does not. Both branches end in the same format and pixel count checks.
 */
#include "image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "convert.h"
#include "units.h"

namespace vekdraw {

// Gathers six bits per character in acc and writes a byte as soon as eight are waiting; bits
// counts those not yet written. "TWFu" gives 19, 22, 5, 46 and so the bytes 77, 97, 110. On false,
// *out may hold what was decoded so far.
bool decode_base64(std::string_view s, size_t max_bytes, std::vector<uint8_t> *out) {
  out->clear();
  uint32_t acc = 0;
  int bits = 0, pad = 0;
  for (char ch : s) {
    int v;
    if (ch >= 'A' && ch <= 'Z')
      v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z')
      v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9')
      v = ch - '0' + 52;
    else if (ch == '+')
      v = 62;
    else if (ch == '/')
      v = 63;
    else if (ch == '=') {
      ++pad;
      continue;
    } else if (is_space(ch))
      continue;
    else
      return false;
    if (pad) return false; // data after padding
    // Bits already written drift off the top of acc, which is harmless in unsigned arithmetic; the
    // cast to uint8_t below drops those still there.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (out->size() >= max_bytes) return false;
      out->push_back(uint8_t(acc >> bits));
    }
  }
  return pad <= 2;
}

// Decodes before it judges, so "%2e%2e" or "%2f" counts as the dots or slash it spells. *out is
// written only on success.
bool safe_relative_path(std::string_view href, std::string *out) {
  std::string decoded;
  for (size_t i = 0; i < href.size(); ++i) {
    char ch = href[i];
    if (ch == '%') {
      auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
      };
      // For "%4" at the end, i + 2 equals the size, so the href is refused before a digit past the
      // end is read.
      if (i + 2 >= href.size() + 0 || hex(href[i + 1]) < 0 || hex(href[i + 2]) < 0) return false;
      ch = char(hex(href[i + 1]) * 16 + hex(href[i + 2]));
      i += 2;
    }
    if (ch == '\0' || ch == '\\' || ch == '?' || ch == '#') return false;
    decoded += ch;
  }
  if (decoded.empty() || decoded[0] == '/') return false;
  // A colon before the first slash makes a scheme ("http:", "file:", "data:", "c:").
  size_t colon = decoded.find(':'), slash = decoded.find('/');
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return false;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    std::string part = decoded.substr(start, end - start);
    if (part == "..") {
      // Nothing left to pop means the path climbs above the folder: "a/../../b" fails at its
      // second "..", while "a/../b" becomes "b".
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return false;
  out->clear();
  for (size_t i = 0; i < parts.size(); ++i) *out += (i ? "/" : "") + parts[i];
  return true;
}

bool read_file_below(const std::string &base_dir, const std::string &relative, size_t max_bytes,
                     std::vector<uint8_t> *out, std::string *why) {
  char base_real[PATH_MAX], file_real[PATH_MAX];
  std::string full = base_dir + "/" + relative;
  if (!realpath(base_dir.c_str(), base_real) || !realpath(full.c_str(), file_real)) {
    *why = "cannot be found";
    return false;
  }
  // The character after the prefix must be a slash too: with base "/a/svg", the file
  // "/a/svg2/x.png" matches all six characters but has '2' next.
  size_t n = std::strlen(base_real);
  // The root folder's real path ends in '/' already.
  bool inside = std::strncmp(file_real, base_real, n) == 0 && (base_real[n - 1] == '/' || file_real[n] == '/');
  if (!inside) {
    *why = "lies outside the SVG file's folder";
    return false;
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; such a file is then
  // turned down by the type check.
  int fd = open(file_real, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *why = "cannot be opened";
    return false;
  }
  // Type and size come from the open descriptor, not the path, so they describe the very file that
  // is read.
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok)
    *why = "is not a regular file";
  else if (uint64_t(st.st_size) > max_bytes)
    *why = "is too large", ok = false;
  if (ok) {
    out->resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out->size()) {
      ssize_t r = read(fd, out->data() + got, out->size() - got);
      if (r <= 0) break;
      got += size_t(r);
    }
    out->resize(got);
  }
  close(fd);
  return ok;
}

bool png_size(const std::vector<uint8_t> &png, int *width, int *height) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes reach to the end of the height: signature 0-7, chunk length 8-11, type 12-15, width
  // 16-19, height 20-23.
  if (png.size() < 24 || std::memcmp(png.data(), signature, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    return false;
  auto be32 = [&](size_t at) {
    return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
  };
  uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX) return false;
  *width = int(w);
  *height = int(h);
  return true;
}

bool Converter::load_image(uint32_t e, Image *out) {
  const std::string *href = attr(e, "href");
  if (!href) href = attr(e, "xlink:href");
  if (!href) return false;
  std::string_view s = trim(*href);
  const Limits &lim = options_.limits;
  if (s.substr(0, 5) == "data:") {
    size_t comma = s.find(',');
    if (comma == std::string_view::npos) return false;
    std::string_view meta = s.substr(5, comma - 5);
    if (meta.size() < 7 || meta.substr(meta.size() - 7) != ";base64") {
      warnings_.warn("image data", "<image> data: URI without base64 skipped");
      return false;
    }
    if (!decode_base64(s.substr(comma + 1), lim.max_image_bytes, &out->png)) {
      warnings_.warn("image base64", "<image> with invalid or oversized base64 data skipped");
      return false;
    }
  } else {
    std::string relative, why;
    if (options_.base_dir.empty()) {
      warnings_.warn("image file", "<image> files are not read for this input");
      return false;
    }
    if (!safe_relative_path(s, &relative)) {
      warnings_.warn("image path " + std::string(s),
                     "<image> '" + std::string(s) + "' refused: only files in the SVG's folder or below are read");
      return false;
    }
    if (!read_file_below(options_.base_dir, relative, lim.max_image_bytes, &out->png, &why)) {
      warnings_.warn("image path " + std::string(s), "<image> '" + std::string(s) + "' " + why);
      return false;
    }
  }
  if (!png_size(out->png, &out->pixel_width, &out->pixel_height)) {
    warnings_.warn("image format", "<image> that is not a PNG skipped");
    return false;
  }
  // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
  if (uint64_t(out->pixel_width) * uint64_t(out->pixel_height) > lim.max_image_pixels) {
    warnings_.warn("image size", "<image> larger than " + std::to_string(lim.max_image_pixels) + " pixels skipped");
    return false;
  }
  return true;
}

} // namespace vekdraw
