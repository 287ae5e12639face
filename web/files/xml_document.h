// XML parts as pugixml documents, with the namespace handling pugixml leaves to its users:
// parsing refuses undeclared prefixes and duplicate attributes, names resolve to namespaces, and
// elements and attributes are created under a prefix bound to the namespace they belong to.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo {

struct XmlPart {
  std::string buffer;  // parsed in place: the document points into it
  pugi::xml_document doc;
};

// Raises FileError(invalidMessage) for text that is not well-formed, namespace-correct XML.
std::unique_ptr<XmlPart> parseXml(std::string text, const std::string& invalidMessage);
// growth: about how many bytes the edits added, so that a large part is written out without
// being copied as it grows.
std::string serializeXml(const XmlPart& part, std::size_t growth = 0);

std::string_view localName(pugi::xml_node node);
std::string_view localName(pugi::xml_attribute attr);
// The namespace of an element's name, found through the declarations in scope ("" for none).
std::string_view namespaceOf(pugi::xml_node element);
bool isElement(pugi::xml_node node, std::string_view ns, std::string_view local);

// The first child element with that name in that namespace.
pugi::xml_node childElement(pugi::xml_node parent, std::string_view ns, std::string_view local);
// The first child element with that local name, in whatever namespace.
pugi::xml_node childElementAnyNs(pugi::xml_node parent, std::string_view local);

// A new child of `parent` in namespace ns, under a prefix in scope bound to it; when there is
// none, the new element declares one of its own.
pugi::xml_node insertElement(pugi::xml_node parent, pugi::xml_node before, std::string_view ns,
                             std::string_view local, std::string_view preferredPrefix);

// Sets an attribute in namespace ns on element, replacing one of the same expanded name.
void setAttributeNs(pugi::xml_node element, std::string_view ns, std::string_view local,
                    std::string_view value, std::string_view preferredPrefix);
void setPlainAttribute(pugi::xml_node element, const char* name, std::string_view value);

// Lookups and new names in one namespace below one element (a run), its prefixes searched once
// there rather than over the ancestors for every name. Exact for any element below `at`: where
// an element between declares namespaces of its own, it falls back to the searching helpers.
class NamesIn {
 public:
  NamesIn(pugi::xml_node at, std::string_view ns);
  bool isElement(pugi::xml_node node, std::string_view local) const;
  pugi::xml_node childElement(pugi::xml_node parent, std::string_view local) const;
  pugi::xml_node insertElement(pugi::xml_node parent, pugi::xml_node before, std::string_view local,
                               std::string_view preferredPrefix) const;
  void setAttribute(pugi::xml_node element, std::string_view local, std::string_view value,
                    std::string_view preferredPrefix) const;

 private:
  // Whether names at `node` resolve as they do at `at_`.
  bool sameScope(pugi::xml_node node) const;
  const char* qualifiedName(std::string_view prefix, std::string_view local) const;
  pugi::xml_node at_;
  std::string_view ns_;
  bool hasElementPrefix_ = false, hasAttributePrefix_ = false;
  std::string elementPrefix_, attributePrefix_;
  mutable std::string name_;
};

std::string textContent(pugi::xml_node node);
void setTextContent(pugi::xml_node node, std::string_view text);
void setXmlSpacePreserve(pugi::xml_node element);

}  // namespace qarvo
