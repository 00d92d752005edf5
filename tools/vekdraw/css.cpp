/*
 * Turns CSS text into rules and tests a selector against one element of an XmlDocument.
 * parse_stylesheet strips comments, steps over @-rules and cuts the rest into selector groups and
 * blocks; parse_declarations reads the blocks, parse_selector the groups. The parsers share a
 * string and an index that each helper advances past what it consumed. Selectors are stored
 * subject first, so matches starts at the element to be styled and climbs through parent indices.
 */
#include "css.h"

#include "units.h"

namespace vekdraw {

namespace {

std::string strip_comments(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      // An unterminated comment swallows the rest of the text.
      if (end == std::string_view::npos) break;
      // This is the index of the closing slash; the loop's own increment then steps past it.
      i = end + 1;
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Bytes from 0x80 up count as name characters, so multi-byte UTF-8 names stay in one piece.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         (unsigned char)c >= 0x80;
}

// Returns an empty string, with *i unmoved, when no name starts here; callers use that to detect
// bad syntax.
std::string read_name(std::string_view s, size_t *i) {
  size_t start = *i;
  while (*i < s.size() && is_name_char(s[*i])) ++*i;
  return std::string(s.substr(start, *i - start));
}

// Reads one compound at *i and stops at the first character that cannot continue it, leaving the
// combinator to parse_selector. Weights are added as parts are read: "a.b#c" gives 1 + 1024 +
// 1048576 = 1049601. Returns false on bad syntax and also when nothing was consumed, which is how
// an empty selector or a dangling combinator gets rejected.
bool parse_compound(std::string_view s, size_t *i, Compound *c, uint32_t *specificity) {
  bool any = false;
  if (*i < s.size() && s[*i] == '*') {
    ++*i;
    any = true;
  } else if (*i < s.size() && is_name_char(s[*i])) {
    c->type = read_name(s, i);
    *specificity += 1;
    any = true;
  }
  while (*i < s.size()) {
    char ch = s[*i];
    if (ch == '#' || ch == '.') {
      ++*i;
      std::string name = read_name(s, i);
      if (name.empty()) return false;
      if (ch == '#') {
        c->id = name;
        *specificity += 1u << 20;
      } else {
        c->classes.push_back(name);
        *specificity += 1u << 10;
      }
    } else if (ch == '[') {
      ++*i;
      AttributeTest t;
      t.name = read_name(s, i);
      if (t.name.empty()) return false;
      if (*i < s.size() && s[*i] == '=') {
        ++*i;
        t.has_value = true;
        if (*i < s.size() && (s[*i] == '"' || s[*i] == '\'')) {
          char q = s[(*i)++];
          size_t end = s.find(q, *i);
          if (end == std::string_view::npos) return false;
          t.value = std::string(s.substr(*i, end - *i));
          *i = end + 1;
        } else {
          t.value = read_name(s, i);
        }
      }
      if (*i >= s.size() || s[*i] != ']') return false;
      ++*i;
      c->attributes.push_back(std::move(t));
      *specificity += 1u << 10;
    } else if (ch == ':') {
      ++*i;
      if (read_name(s, i) != "first-child") return false;
      c->first_child = true;
      *specificity += 1u << 10;
    } else {
      break;
    }
    any = true;
  }
  return any;
}

// Longer chains of compounds are dropped: matching recurses once per compound.
constexpr size_t kMaxCompounds = 32;

// One selector of a group, written left to right; stored subject first.
bool parse_selector(std::string_view s, Selector *out) {
  s = trim(s);
  std::vector<Compound> compounds;
  std::vector<bool> child_of;
  size_t i = 0;
  while (true) {
    Compound c;
    if (!parse_compound(s, &i, &c, &out->specificity)) return false;
    compounds.push_back(std::move(c));
    if (compounds.size() > kMaxCompounds) return false;
    // Comparing with this position later tells whether white space, the descendant combinator, was
    // present.
    size_t before = i;
    while (i < s.size() && is_space(s[i])) ++i;
    if (i >= s.size()) break;
    bool child = false;
    if (s[i] == '>') {
      child = true;
      ++i;
      while (i < s.size() && is_space(s[i])) ++i;
    } else if (i == before) {
      return false; // '+', '~' or other syntax
    }
    child_of.push_back(child);
  }
  // Both lists are reversed together, so child_of[i] still describes the link between compounds[i]
  // and compounds[i + 1]. "ul > li a" is read as ul, li, a with links {true, false} and stored as
  // a, li, ul with {false, true}. child_of is always one entry shorter than compounds.
  out->compounds.assign(compounds.rbegin(), compounds.rend());
  out->child_of.assign(child_of.rbegin(), child_of.rend());
  return true;
}

// Compares whole space-separated words, so "btn" is not found in "btn-big".
bool has_class(const std::string &list, const std::string &name) {
  Cursor c(list);
  while (true) {
    skip_space(c);
    if (c.done()) return false;
    const char *start = c.p;
    while (!c.done() && !is_space(*c.p)) ++c.p;
    if (std::string_view(start, size_t(c.p - start)) == name) return true;
  }
}

bool matches_compound(const Compound &c, const XmlDocument &doc, uint32_t index) {
  const XmlElement &e = doc.elements[index];
  // An element with an empty name matches nothing, not even "*".
  if (e.name.empty()) return false;
  if (!c.type.empty() && c.type != e.name) return false;
  if (!c.id.empty()) {
    const std::string *id = e.attr("id");
    if (!id || *id != c.id) return false;
  }
  if (!c.classes.empty()) {
    const std::string *cls = e.attr("class");
    if (!cls) return false;
    for (const auto &name : c.classes)
      if (!has_class(*cls, name)) return false;
  }
  for (const auto &t : c.attributes) {
    const std::string *v = e.attr(t.name);
    if (!v || (t.has_value && *v != t.value)) return false;
  }
  if (c.first_child && (e.parent < 0 || doc.elements[size_t(e.parent)].children.front() != index)) return false;
  return true;
}

// Matches compounds[k..] against the element `index` and its ancestors. Descendant combinators try
// every ancestor (the search backtracks), bounded by `budget` steps so that a hostile selector on a
// deep tree cannot take quadratic-times-depth time; running out counts as no match.
bool match_from(const Selector &sel, size_t k, const XmlDocument &doc, uint32_t index, int *budget) {
  // The budget is shared by all branches of the search, so failed attempts use it up too.
  if (--*budget < 0) return false;
  if (!matches_compound(sel.compounds[k], doc, index)) return false;
  if (k + 1 == sel.compounds.size()) return true;
  int32_t parent = doc.elements[index].parent;
  // A child combinator has a single candidate, so there is nothing to backtrack over.
  if (sel.child_of[k]) return parent >= 0 && match_from(sel, k + 1, doc, uint32_t(parent), budget);
  for (; parent >= 0; parent = doc.elements[size_t(parent)].parent)
    if (match_from(sel, k + 1, doc, uint32_t(parent), budget)) return true;
  return false;
}

} // namespace

void parse_declarations(std::string_view s, std::vector<Declaration> *out) {
  std::string text = strip_comments(s);
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t semi = rest.find(';');
    // Without a semicolon the count is npos, which substr clamps to the end, so the last
    // declaration needs no terminator.
    std::string_view item = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    size_t colon = item.find(':');
    if (colon == std::string_view::npos) continue;
    Declaration d;
    d.name = std::string(trim(item.substr(0, colon)));
    std::string_view value = trim(item.substr(colon + 1));
    // Searches from the end and allows spaces after the mark: "red ! important" yields the value
    // "red". Any other text after the mark leaves the value whole.
    size_t bang = value.rfind('!');
    if (bang != std::string_view::npos && trim(value.substr(bang + 1)) == "important") {
      d.important = true;
      value = trim(value.substr(0, bang));
    }
    d.value = std::string(value);
    if (!d.name.empty()) out->push_back(std::move(d));
  }
}

void parse_stylesheet(std::string_view css, StyleSheet *sheet, std::vector<std::string> *dropped) {
  std::string text = strip_comments(css);
  std::string_view s(text);
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (is_space(s[i]) || s[i] == ';')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '@') {
      // An @-rule ends at its ';' or after its block (nested blocks included).
      size_t semi = s.find_first_of(";{", i);
      if (semi == std::string_view::npos) break;
      if (s[semi] == ';') {
        i = semi + 1;
        continue;
      }
      // Counts braces so that inner blocks don't end the rule: "@media x{a{}}" goes 1, 2, 1, 0 and
      // stops at the last brace.
      int depth = 0;
      for (i = semi; i < s.size(); ++i) {
        if (s[i] == '{') ++depth;
        if (s[i] == '}' && --depth == 0) break;
      }
      ++i;
      continue;
    }
    size_t open = s.find('{', i);
    if (open == std::string_view::npos) break;
    size_t close = s.find('}', open);
    // An unclosed last block runs to the end of the text, and its declarations still count.
    if (close == std::string_view::npos) close = s.size();
    std::string_view selectors = s.substr(i, open - i);
    std::vector<Declaration> decls;
    parse_declarations(s.substr(open + 1, close - open - 1), &decls);
    i = close + 1;
    // A group is dropped whole when any of its selectors is invalid, as CSS does.
    std::vector<Selector> group;
    bool valid = true;
    size_t start = 0;
    // An empty entry, as in "a,,b", fails in parse_selector and so invalidates the group.
    while (valid) {
      size_t comma = selectors.find(',', start);
      Selector sel;
      valid = parse_selector(selectors.substr(start, comma - start), &sel);
      if (valid) group.push_back(std::move(sel));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (!valid) {
      dropped->push_back(std::string(trim(selectors)));
      continue;
    }
    // Each selector of the group becomes a rule of its own with a copy of the declarations, since
    // specificity differs per selector.
    for (auto &sel : group) {
      CssRule rule;
      rule.selector = std::move(sel);
      rule.declarations = decls;
      // The index in the sheet keeps rising when several style texts are appended to the same
      // StyleSheet.
      rule.order = uint32_t(sheet->rules.size());
      sheet->rules.push_back(std::move(rule));
    }
  }
}

bool matches(const Selector &sel, const XmlDocument &doc, uint32_t element) {
  int budget = 4096;
  // The emptiness test must come first, because match_from reads compounds[0] unchecked.
  return !sel.compounds.empty() && match_from(sel, 0, doc, element, &budget);
}

} // namespace vekdraw
