// The raw element tree: what expat reports, before any SVG meaning is given to it.
//
// Elements live in one flat array, parents before children, the root at index 0; children and
// parent are indices, so no part of the program recurses to free a deep tree. Names are local
// names: an element in the SVG namespace, or in no namespace at all (files that forget xmlns), keeps
// its local name; an element of any other namespace (editor metadata, RDF) gets an empty name and is
// skipped with its subtree by the converter. Attributes in no namespace keep their name; xlink:href
// becomes "xlink:href"; attributes of other namespaces are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document.h"

namespace vekdraw {

struct XmlAttr {
  std::string name, value;
};

struct XmlElement {
  std::string name;
  std::vector<XmlAttr> attrs;
  std::vector<uint32_t> children;
  int32_t parent = -1;
  std::string text; // character data, kept for <style> elements only
  int line = 0;

  const std::string *attr(std::string_view attr_name) const;
};

struct XmlDocument {
  std::vector<XmlElement> elements;
};

// Parses well-formed XML into *out under limits.max_input_bytes, max_depth, max_elements and expat's
// entity amplification limit. No external entity or DTD is ever loaded. On failure returns false with
// diag->error, line and column set.
bool parse_xml(const char *data, size_t size, const Limits &limits, XmlDocument *out, Diagnostics *diag);

} // namespace vekdraw
