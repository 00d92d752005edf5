/*
 * Feeds a document to expat and collects its callbacks into a flat array of elements linked by
 * index. The callbacks share one Builder: on_start appends an element and pushes its index,
 * on_text adds to the element on top of the stack, and on_end pops it. A callback that refuses the
 * input records its own message, which parse_xml reports in preference to expat's.
 */
#include "xml.h"

// Debian's expat is built with DTD support; its billion-laughs limits are declared only under this
// macro, which the build of the library itself defines.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>

namespace vekdraw {

// A null result means the attribute is absent, as opposed to present but empty. The pointer refers
// into attrs, so it must not be kept across changes to that vector.
const std::string *XmlElement::attr(std::string_view attr_name) const {
  for (const auto &a : attrs)
    if (a.name == attr_name) return &a.value;
  return nullptr;
}

namespace {

constexpr char kSep = '|'; // namespace separator: never part of a local name
constexpr std::string_view kSvgNs = "http://www.w3.org/2000/svg";
constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";

struct Builder {
  XML_Parser parser;
  const Limits *limits;
  XmlDocument *doc;
  // Holds indices because appending to doc->elements can reallocate the array and would invalidate
  // pointers.
  std::vector<uint32_t> stack; // open elements
  std::string limit_error;     // set when a limit stopped the parse

  void stop(std::string message) {
    // The first message wins, since expat may still deliver some callbacks after being told to
    // stop.
    if (limit_error.empty()) limit_error = std::move(message);
    XML_StopParser(parser, XML_FALSE);
  }
};

// Splits "uri|local" (or "local") into its parts.
void split_name(const char *qname, std::string_view *ns, std::string_view *local) {
  std::string_view q(qname);
  // Searches from the right because a local name cannot contain the separator, while a namespace
  // URI might.
  size_t bar = q.rfind(kSep);
  if (bar == std::string_view::npos) {
    *ns = {};
    *local = q;
  } else {
    *ns = q.substr(0, bar);
    *local = q.substr(bar + 1);
  }
}

void XMLCALL on_start(void *user, const XML_Char *name, const XML_Char **atts) {
  auto *b = static_cast<Builder *>(user);
  // Tested before the push, so with max_depth 3 a third nested element is accepted and a fourth
  // stops the parse.
  if (b->stack.size() >= size_t(b->limits->max_depth)) {
    b->stop("elements nested deeper than " + std::to_string(b->limits->max_depth));
    return;
  }
  if (b->doc->elements.size() >= b->limits->max_elements) {
    b->stop("more than " + std::to_string(b->limits->max_elements) + " elements");
    return;
  }
  XmlElement e;
  std::string_view ns, local;
  split_name(name, &ns, &local);
  // An element of a foreign namespace is still stored, with an empty name, so its descendants have
  // a parent and the stack stays matched with on_end.
  if (ns.empty() || ns == kSvgNs) e.name = local;
  e.line = int(XML_GetCurrentLineNumber(b->parser));
  for (int i = 0; atts[i]; i += 2) {
    split_name(atts[i], &ns, &local);
    if (ns.empty())
      e.attrs.push_back({std::string(local), atts[i + 1]});
    else if (ns == kXlinkNs && local == "href")
      e.attrs.push_back({"xlink:href", atts[i + 1]});
  }
  // This is the slot the element will occupy once it is appended below; nothing may be added to
  // the array in between.
  uint32_t index = uint32_t(b->doc->elements.size());
  if (!b->stack.empty()) {
    e.parent = int32_t(b->stack.back());
    b->doc->elements[b->stack.back()].children.push_back(index);
  }
  b->doc->elements.push_back(std::move(e));
  b->stack.push_back(index);
}

void XMLCALL on_end(void *user, const XML_Char *) {
  auto *b = static_cast<Builder *>(user);
  if (!b->stack.empty()) b->stack.pop_back();
}

void XMLCALL on_text(void *user, const XML_Char *s, int len) {
  auto *b = static_cast<Builder *>(user);
  if (b->stack.empty()) return;
  XmlElement &e = b->doc->elements[b->stack.back()];
  // Expat may deliver one run of text in several pieces, and s is not null-terminated, so the text
  // is appended by length.
  if (e.name == "style") e.text.append(s, size_t(len));
}

// A reference to an external entity is never resolved: refuse the document instead of silently
// dropping content.
int XMLCALL on_external_entity(XML_Parser parser, const XML_Char *, const XML_Char *, const XML_Char *,
                               const XML_Char *) {
  auto *b = static_cast<Builder *>(XML_GetUserData(parser));
  // The error status makes XML_Parse fail, and this message then replaces expat's general one.
  b->limit_error = "external entities are not loaded";
  return XML_STATUS_ERROR;
}

} // namespace

bool parse_xml(const char *data, size_t size, const Limits &limits, XmlDocument *out, Diagnostics *diag) {
  out->elements.clear();
  if (size > limits.max_input_bytes) {
    diag->error = "input larger than " + std::to_string(limits.max_input_bytes) + " bytes";
    return false;
  }
  XML_Parser parser = XML_ParserCreateNS(nullptr, kSep);
  if (!parser) {
    diag->error = "out of memory creating the XML parser";
    return false;
  }
  // Expat keeps the address of b, so b has to outlive the parsing; the parser is freed before this
  // function returns.
  Builder b{parser, &limits, out, {}, {}};
  XML_SetUserData(parser, &b);
  XML_SetElementHandler(parser, on_start, on_end);
  XML_SetCharacterDataHandler(parser, on_text);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetExternalEntityRefHandler(parser, on_external_entity);
  // This argument arrives as the handler's first parameter, from which it reaches the Builder.
  XML_SetExternalEntityRefHandlerArg(parser, parser);
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, limits.max_entity_amplification);
  // The amplification limit takes effect only after 1 MiB has been processed, so small files with
  // heavy entity use are not refused.
  XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, 1 << 20);

  bool ok = true;
  size_t done = 0;
  // XML_Parse takes an int length, hence pieces of at most 16 MiB: 40 MiB goes in as 16, 16 and 8,
  // with last set on the third. Empty input still gets one final call, which lets expat report the
  // missing root.
  do {
    size_t chunk = std::min(size - done, size_t(1) << 24);
    bool last = done + chunk == size;
    if (XML_Parse(parser, data + done, int(chunk), last) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    done += chunk;
  } while (done < size);

  if (!ok) {
    // The position and error code must be read before the parser is freed. Expat counts columns
    // from 0, so 1 is added. Elements built before the failure remain in *out.
    diag->line = int(XML_GetCurrentLineNumber(parser));
    diag->column = int(XML_GetCurrentColumnNumber(parser)) + 1;
    diag->error = b.limit_error.empty() ? XML_ErrorString(XML_GetErrorCode(parser)) : b.limit_error;
  } else if (out->elements.empty()) {
    ok = false;
    diag->error = "no root element";
  }
  XML_ParserFree(parser);
  return ok;
}

} // namespace vekdraw
