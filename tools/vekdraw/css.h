// The CSS of <style> sheets and style attributes: declarations, and rules whose selectors are
// compounds of a type (or *), an id, classes, attribute tests ([a], [a=v]) and :first-child, joined by
// descendant or child combinators, in comma-separated groups. Rules with any other selector are
// dropped whole, as CSS drops a rule it cannot parse. @-rules are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xml.h"

namespace vekdraw {

struct Declaration {
  std::string name, value;
  bool important = false;
};

// "name: value; name: value !important" (comments allowed). Declarations without a colon are skipped.
void parse_declarations(std::string_view s, std::vector<Declaration> *out);

struct AttributeTest {
  std::string name, value;
  bool has_value = false;
};

struct Compound {
  std::string type; // empty: any element
  std::string id;
  std::vector<std::string> classes;
  std::vector<AttributeTest> attributes;
  bool first_child = false;
};

struct Selector {
  // compounds[0] is the subject (the element styled); compounds[i + 1] must be its parent (child
  // combinator) or some ancestor (descendant combinator) of the element matching compounds[i].
  std::vector<Compound> compounds;
  std::vector<bool> child_of; // child_of[i]: compounds[i] and compounds[i + 1] joined by '>'
  uint32_t specificity = 0;   // ids * 2^20 + classes, attributes and pseudo-classes * 2^10 + types
};

struct CssRule {
  Selector selector;
  std::vector<Declaration> declarations;
  uint32_t order = 0; // position in the document's sheets, for ties in specificity
};

struct StyleSheet {
  std::vector<CssRule> rules;
};

// Appends the rules of one sheet; the text of each selector that could not be used goes to *dropped.
void parse_stylesheet(std::string_view css, StyleSheet *sheet, std::vector<std::string> *dropped);

bool matches(const Selector &sel, const XmlDocument &doc, uint32_t element);

} // namespace vekdraw
