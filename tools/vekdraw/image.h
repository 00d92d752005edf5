// What an <image> href may name, and base64: the parse side's half of images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vekdraw {

// Decodes standard base64 (RFC 4648 alphabet, '=' padding, white space ignored). False on any other
// character, on misplaced padding, or when the result would exceed max_bytes.
bool decode_base64(std::string_view s, size_t max_bytes, std::vector<uint8_t> *out);

// Turns an href into a path relative to the SVG's folder, or fails. Accepted: relative paths of
// plain components, percent-escapes decoded, "." and ".." resolved lexically without ever leaving the
// folder. Refused: absolute paths, URLs and any scheme ("file:", "http:", and "c:" alike), a
// backslash, a NUL byte, a query or fragment, ".." above the folder, and empty paths.
bool safe_relative_path(std::string_view href, std::string *out);

// Reads base_dir/relative when its real path (symbolic links resolved) lies inside base_dir's real
// path and it is a regular file of at most max_bytes. The file is opened without following a final
// symbolic link, so one swapped in after the check is not followed either.
bool read_file_below(const std::string &base_dir, const std::string &relative, size_t max_bytes,
                     std::vector<uint8_t> *out, std::string *why);

// The pixel size from a PNG's signature and IHDR chunk; false when the bytes are no PNG.
bool png_size(const std::vector<uint8_t> &png, int *width, int *height);

} // namespace vekdraw
