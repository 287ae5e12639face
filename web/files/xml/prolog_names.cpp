// Declarations' names against namespace processing's rules. The tokens come only from a prolog
// the parser has taken so far, so each declaration is known to be well-formed up to the token at
// hand: it is enough to know which declaration a token stands in and, in an attribute list,
// which of its parts.
#include "files/xml/prolog_names.h"

#include "files/xml/qualified_names.h"

namespace qarvo {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Names of entities, notations and the values of a NOTATION attribute are no qualified names
// at all: namespace mode refuses any colon in them.
bool hasColon(std::string_view name) { return name.find(':') != std::string_view::npos; }

}  // namespace

bool refersToPrefixedEntity(std::string_view written) {
  for (std::size_t at = written.find('&'); at != std::string_view::npos;
       at = written.find('&', at + 1)) {
    if (at + 1 < written.size() && written[at + 1] == '#') continue;
    std::size_t end = written.find(';', at + 1);
    if (end == std::string_view::npos) return false;
    if (hasColon(written.substr(at + 1, end - at - 1))) return true;
  }
  return false;
}

bool PrologNames::take(std::string_view token) {
  if (token.empty() || isSpace(token.front())) return true;
  char first = token.front();
  if (token.starts_with("<!--")) return true;
  if (token.starts_with("<!")) {
    std::string_view keyword = token.substr(2);
    if (keyword == "DOCTYPE") {
      sawDocumentType_ = true;
      in_ = Declaration::DocumentType;
    } else if (keyword == "ENTITY") {
      in_ = Declaration::Entity;
    } else if (keyword == "NOTATION") {
      in_ = Declaration::Notation;
    } else if (keyword == "ELEMENT") {
      in_ = Declaration::Element;
    } else if (keyword == "ATTLIST") {
      in_ = Declaration::AttributeList;
      step_ = AttributeStep::ElementName;
    }
    return true;
  }
  switch (first) {
    case '>':
    case '[':
    case ']':
      in_ = Declaration::None;
      return true;
    case '%':
      if (token.size() == 1) return true;  // the mark of a parameter entity's declaration
      keepProcessing_ = standalone_;
      return !hasColon(token.substr(1, token.size() - 2));
    case '"':
    case '\'':
      return takeLiteral(token);
    case '#':
      if (in_ == Declaration::AttributeList)
        step_ = token == "#FIXED" ? AttributeStep::Fixed : AttributeStep::Name;
      return true;
    case '(':
      if (in_ == Declaration::AttributeList) {
        notationValues_ = step_ == AttributeStep::NotationGroup;
        step_ = AttributeStep::Values;
      }
      return true;
    case ')':
      if (in_ == Declaration::AttributeList) step_ = AttributeStep::Default;
      return true;
    case '|':
    case ',':
      return true;
    default:
      break;
  }
  // A name, perhaps with the mark of how often it may occur.
  char last = token.back();
  if (last == '?' || last == '*' || last == '+') token.remove_suffix(1);
  return takeName(token);
}

bool PrologNames::takeName(std::string_view name) {
  switch (in_) {
    case Declaration::Entity:
    case Declaration::Notation:
      return !hasColon(name);
    case Declaration::DocumentType:
    case Declaration::Element:
      return isDeclaredQualifiedName(name);
    case Declaration::AttributeList:
      return takeAttributeListName(name);
    case Declaration::None:
      break;
  }
  // Outside a declaration the parser hands on no name (a processing instruction goes to its own
  // handler).
  return true;
}

bool PrologNames::takeAttributeListName(std::string_view name) {
  if (step_ == AttributeStep::ElementName || step_ == AttributeStep::Name) {
    step_ = step_ == AttributeStep::ElementName ? AttributeStep::Name : AttributeStep::Type;
    return isDeclaredQualifiedName(name);
  }
  if (step_ == AttributeStep::Type) {
    step_ = name == "NOTATION" ? AttributeStep::NotationGroup : AttributeStep::Default;
    return true;
  }
  // Plain enumerations hold name tokens, which may have colons anywhere. After a NOTATION type,
  // a default or #FIXED the parser hands on no name, only a group, a keyword or a literal.
  return step_ != AttributeStep::Values || !notationValues_ || !hasColon(name);
}

bool PrologNames::takeLiteral(std::string_view literal) {
  if (in_ != Declaration::AttributeList) return true;
  step_ = AttributeStep::Name;
  // Only a default the parser reads is tokenized, and only then refused for such a reference.
  return !keepProcessing_ || !refersToPrefixedEntity(literal);
}

}  // namespace qarvo
