// vekdraw end to end: SVG text through the parser into a document tree, the
// tree drawn on a small canvas and converted for output, under ASan and
// UBSan.  The input is the file itself; no file beside it is ever read (no
// base folder, so <image> hrefs to files are refused).
//
// Bounds that keep one run short whatever the input: the canvas is always
// 64 x 64 (the document is scaled to it), and the parser's limits are
// lowered to sizes a fuzzer input can reach in a few milliseconds.
//
// Invariants checked: a parse that fails says why; the canvas stays
// premultiplied (no colour sample above its alpha) and nothing is drawn
// outside the dirty box it reports.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas.h"
#include "document.h"
#include "render.h"

namespace {

constexpr int kCanvasSide = 64;

void check(bool ok, const char *what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_vekdraw: %s\n", what);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vekdraw;
  ParseOptions options;
  options.limits.max_input_bytes = 1 << 20;
  options.limits.max_elements = 20000;
  options.limits.max_nodes = 20000;
  options.limits.max_points = 200000;
  options.limits.max_image_bytes = 1 << 20;
  Document doc;
  Diagnostics diag;
  if (!parse_svg(reinterpret_cast<const char *>(data), size, options, &doc, &diag)) {
    check(!diag.error.empty(), "parse failed without a message");
    return 0;
  }
  SizeRequest request;
  request.width = kCanvasSide;
  request.height = kCanvasSide;
  OutputSize out;
  std::string error;
  if (!output_size(doc, request, &out, &error)) return 0;
  Canvas canvas(out.width, out.height);
  std::vector<std::string> warnings;
  render_document(doc, out.view, &canvas, &warnings);
  const PixelBox dirty = canvas.dirty();
  for (int y = 0; y < canvas.height(); y++)
    for (int x = 0; x < canvas.width(); x++) {
      const uint8_t *p = canvas.at(x, y);
      check(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3], "colour sample above alpha");
      const bool inside = x >= dirty.x0 && x < dirty.x1 && y >= dirty.y0 && y < dirty.y1;
      check(inside || p[3] == 0, "pixel drawn outside the dirty box");
    }
  std::vector<uint8_t> rgba = canvas.straight_rgba(nullptr);
  check(rgba.size() == static_cast<size_t>(out.width) * out.height * 4, "output size");
  return 0;
}
