// Drawing a resolved document tree into a Canvas.
//
// The drawing side walks the tree of document.h and nothing else: it never
// sees SVG text.  The canvas transform (output size over the document's
// size, then the view box) is premultiplied to every node's absolute
// transform; groups with an opacity below 1 are drawn into a layer that is
// composited once; clip paths become clean SVPs in device pixels that mask
// every render beneath them.
#ifndef VEKDRAW_RENDER_H
#define VEKDRAW_RENDER_H

#include <string>
#include <vector>

#include "canvas.h"
#include "document.h"

namespace vekdraw {

// How large to draw: a requested width and/or height in pixels (0: not
// given; one alone keeps the aspect ratio), times zoom.
struct SizeRequest {
  double width = 0;
  double height = 0;
  double zoom = 1;
};

struct OutputSize {
  int width = 0, height = 0; // pixels
  Affine view = kIdentity;   // root user space -> device pixels
};

// The pixel size and canvas transform for the document; false with a reason
// in *error when the size is not positive and finite or exceeds the canvas
// caps.
bool output_size(const Document &doc, const SizeRequest &request, OutputSize *out, std::string *error);

// Draws the document, mapped by `view`, into the canvas.  Problems met while
// drawing (an image that does not decode, a dash pattern too fine) are
// added to *warnings, once per kind.
void render_document(const Document &doc, const Affine &view, Canvas *canvas, std::vector<std::string> *warnings);

} // namespace vekdraw

#endif
