// A part read into a small tree by Expat in namespace mode, apart from the conversion's own
// streaming reader, so that what a converted part says can be compared with its source: names
// are expanded (namespace and local name), so prefixes and declarations do not matter.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo::fuzz {

// Namespace and local name, apart by this byte, as Expat reports an expanded name.
inline constexpr char kNameSeparator = '\x01';

struct XmlNode {
  enum class Kind { Document, Element, Text, Comment, Instruction };
  Kind kind = Kind::Element;
  std::string ns, local;                          // elements
  std::map<std::string, std::string> attributes;  // expanded name -> value
  std::string text;                               // text, comment, instruction
  std::vector<XmlNode> children;                  // adjacent character data is one text node

  bool is(std::string_view space, std::string_view name) const {
    return kind == Kind::Element && ns == space && local == name;
  }
  bool element() const { return kind == Kind::Element; }
  // All character data below, in document order.
  std::string allText() const;
};

// The expanded name of an attribute in a namespace, or in none when `space` is empty.
std::string attributeName(std::string_view space, std::string_view local);

// The document, or nothing with the parser's complaint in fault. Deeper nesting than maxDepth
// gives nothing with fault "too deep" (the comparisons recurse).
std::optional<XmlNode> readXml(std::string_view text, std::string& fault, int maxDepth = 400);

}  // namespace qarvo::fuzz
