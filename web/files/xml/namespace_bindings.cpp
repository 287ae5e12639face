// Namespace processing as Expat's namespace mode does it (storeAtts and addBinding in its
// xmlparse.c): a tag's declarations are taken first, written ones in order and then the ones
// its document type defaults, each checked as addBinding checks it; then every prefixed
// attribute, defaulted ones too, must have its prefix bound, and no two may share an expanded
// name; then the element's own prefix must be bound. Before any of it, the names written in
// the tag must have the colons the tokenizer of namespace mode admits.
#include "files/xml/namespace_bindings.h"

#include <algorithm>
#include <cassert>

#include "files/xml/xml_namespaces.h"

namespace qarvo {
namespace {

constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view kXmlns = "xmlns";

// xmlns or xmlns:p, which declare rather than being attributes.
bool declares(std::string_view name) {
  return name.starts_with(kXmlns) && (name.size() == kXmlns.size() || name[kXmlns.size()] == ':');
}

}  // namespace

NamespaceBindings::NamespaceBindings() {
  // The prefix xml is bound before the document begins, by no declaration the handler sees.
  Index xml = prefixIndex("xml");
  bindings_.push_back({xml, intern(XML_NS), kUnbound});
  prefixes_[xml].binding = 0;
}

NamespaceBindings::Index NamespaceBindings::findPrefix(std::string_view name) {
  auto found = prefixByName_.find(name);
  if (found == prefixByName_.end()) {
    prefixes_.push_back({std::string(name)});
    found = prefixByName_.emplace(prefixes_.back().name, Index(prefixes_.size() - 1)).first;
  }
  lastPrefix_ = found->second;
  return lastPrefix_;
}

NamespaceBindings::Index NamespaceBindings::intern(std::string_view ns) {
  auto found = namespaceByName_.find(ns);
  if (found != namespaceByName_.end()) return found->second;
  namespaces_.emplace_back(ns);
  return namespaceByName_.emplace(namespaces_.back(), Index(namespaces_.size() - 1)).first->second;
}

XML_Error NamespaceBindings::declare(std::string_view prefix, std::string_view ns, bool isDefault) {
  // Namespaces 1.0 undeclares only the default namespace.
  if (ns.empty() && !isDefault) return XML_ERROR_UNDECLARING_PREFIX;
  if (!isDefault && prefix == kXmlns) return XML_ERROR_RESERVED_PREFIX_XMLNS;
  bool mustBeXml = !isDefault && prefix == "xml";
  if (mustBeXml != (ns == XML_NS))
    return mustBeXml ? XML_ERROR_RESERVED_PREFIX_XML : XML_ERROR_RESERVED_NAMESPACE_URI;
  if (!mustBeXml && ns == kXmlnsNamespace) return XML_ERROR_RESERVED_NAMESPACE_URI;
  // Expat also refuses a namespace holding its separator, which no XML 1.0 text can hold.
  Index p = isDefault ? kDefaultPrefix : prefixIndex(prefix);
  std::int32_t& innermost = isDefault ? defaultBinding_ : prefixes_[p].binding;
  bindings_.push_back({p, ns.empty() ? kNoNamespace : intern(ns), innermost});
  innermost = static_cast<std::int32_t>(bindings_.size() - 1);
  return XML_ERROR_NONE;
}

void NamespaceBindings::unbind() {
  const Binding& b = bindings_.back();
  (b.prefix == kDefaultPrefix ? defaultBinding_ : prefixes_[b.prefix].binding) = b.previous;
  bindings_.pop_back();
}

XML_Error NamespaceBindings::start(std::string_view name, const XML_Char** atts, int specified,
                                   ResolvedTag& tag) {
  tag.attributes.clear();
  tag.declarations.clear();
  pending_.clear();
  std::size_t colon = name.find(':');
  if (colon != std::string_view::npos && !isTagQualifiedName(name, colon, nameStarts_))
    return XML_ERROR_INVALID_TOKEN;
  for (int i = 0; atts[i]; i += 2) {
    std::string_view attribute(atts[i]);
    std::size_t at = attribute.find(':');
    bool written = i < specified;
    // A defaulted name was read in the document type, under that reader's rules.
    if (written && at != std::string_view::npos && !isTagQualifiedName(attribute, at, nameStarts_))
      return XML_ERROR_INVALID_TOKEN;
    pending_.push_back({attribute, atts[i + 1], at, written, declares(attribute)});
  }

  std::size_t from = bindings_.size();
  auto refuse = [&](XML_Error error) {
    while (bindings_.size() > from) unbind();
    return error;
  };
  for (const Attribute& a : pending_) {
    if (!a.declaration) continue;
    bool isDefault = a.name.size() == kXmlns.size();
    std::string_view prefix = isDefault ? std::string_view() : a.name.substr(kXmlns.size() + 1);
    if (XML_Error e = declare(prefix, a.value, isDefault)) return refuse(e);
    tag.declarations.push_back({prefix, a.value});
  }

  attributePrefixes_.clear();
  bool sharedNamespace = false;
  for (const Attribute& a : pending_) {
    if (a.declaration) continue;
    XmlAttribute resolved{{{}, a.name, {}}, a.value};
    if (a.colon != std::string_view::npos) {
      Index p = prefixIndex(a.name.substr(0, a.colon));
      std::int32_t b = prefixes_[p].binding;
      if (b == kUnbound) return refuse(XML_ERROR_UNBOUND_PREFIX);
      resolved.name = {namespaceOf(b), a.name.substr(a.colon + 1), a.name.substr(0, a.colon)};
      if (attributePrefixes_.empty() || attributePrefixes_.back().first != p) {
        Index ns = bindings_[b].ns;
        bool seen = false;
        for (auto [otherPrefix, otherNs] : attributePrefixes_) {
          seen = seen || otherPrefix == p;
          sharedNamespace = sharedNamespace || (otherPrefix != p && otherNs == ns);
        }
        if (!seen && attributePrefixes_.size() == kFewPrefixes) {
          sharedNamespace = true;  // too many to compare one by one: the names are sorted
        } else if (!seen) {
          attributePrefixes_.emplace_back(p, ns);
        }
      }
    }
    if (a.written) tag.attributes.push_back(resolved);
  }
  // Two attributes of one expanded name but different names as written need two prefixes bound
  // to one namespace; the parser has refused any two written alike.
  if (sharedNamespace && sameExpandedNames()) return refuse(XML_ERROR_DUPLICATE_ATTRIBUTE);

  if (colon != std::string_view::npos) {
    Index p = prefixIndex(name.substr(0, colon));
    std::int32_t b = prefixes_[p].binding;
    if (b == kUnbound) return refuse(XML_ERROR_UNBOUND_PREFIX);
    tag.name = {namespaceOf(b), name.substr(colon + 1), name.substr(0, colon)};
  } else {
    tag.name = {
        defaultBinding_ == kUnbound ? std::string_view() : namespaceOf(defaultBinding_), name, {}};
  }
  opened_.push_back(from);
  return XML_ERROR_NONE;
}

bool NamespaceBindings::sameExpandedNames() {
  std::vector<std::pair<Index, std::string_view>> names;
  for (const Attribute& a : pending_) {
    if (a.declaration || a.colon == std::string_view::npos) continue;
    Index p = prefixIndex(a.name.substr(0, a.colon));
    names.emplace_back(bindings_[prefixes_[p].binding].ns, a.name.substr(a.colon + 1));
  }
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

}  // namespace qarvo
