// The namespace layer over a parser that hands names on as written (Expat without namespace
// processing): each start tag's prefixes resolved against the declarations in force, and the tag
// refused exactly where Expat's namespace mode refuses it. Prefixes and namespaces are interned
// once, so that a tag costs a few small lookups and no copy of any namespace.
#pragma once

#include <expat.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/xml/qualified_names.h"
#include "files/xml/xml_stream.h"

namespace qarvo {

// What one start tag comes to. The views last until the next start tag; a namespace's lasts as
// long as the bindings.
struct ResolvedTag {
  XmlName name;
  std::vector<XmlAttribute> attributes;      // as written, declarations and defaulted ones left out
  std::vector<XmlDeclaration> declarations;  // written ones in order, then defaulted ones
};

class NamespaceBindings {
 public:
  NamespaceBindings();
  // `atts` as the parser hands them: name and value pairs, the first `specified` pairs written in
  // the tag and the rest defaulted by the document type, closed by a null. Answers
  // XML_ERROR_NONE and the tag, whose declarations stay in force until its end(); or the error
  // Expat's namespace mode gives the tag, and then nothing of the tag stays.
  XML_Error start(std::string_view name, const XML_Char** atts, int specified, ResolvedTag& tag);
  // Ends the innermost started tag: its prefixes, last declared first, go out of scope.
  template <class Undeclared>
  void end(Undeclared&& undeclared) {
    std::size_t from = opened_.back();
    opened_.pop_back();
    while (bindings_.size() > from) {
      undeclared(prefixName(bindings_.back().prefix));
      unbind();
    }
  }

 private:
  using Index = std::uint32_t;
  static constexpr Index kDefaultPrefix = UINT32_MAX;  // the default namespace's "prefix"
  static constexpr Index kNoNamespace = UINT32_MAX;    // xmlns="": the default one undone
  static constexpr std::int32_t kUnbound = -1;
  struct Prefix {
    std::string name;
    std::int32_t binding = kUnbound;  // innermost, into bindings_
  };
  struct Binding {
    Index prefix, ns;
    std::int32_t previous;  // the prefix's binding it hides
  };
  // One attribute between the passes over a tag.
  struct Attribute {
    std::string_view name, value;
    std::size_t colon;
    bool written, declaration;
  };
  Index prefixIndex(std::string_view name) {
    if (lastPrefix_ != kDefaultPrefix && prefixes_[lastPrefix_].name == name) return lastPrefix_;
    return findPrefix(name);
  }
  Index findPrefix(std::string_view name);
  Index intern(std::string_view ns);
  std::string_view prefixName(Index prefix) const {
    return prefix == kDefaultPrefix ? std::string_view() : std::string_view(prefixes_[prefix].name);
  }
  std::string_view namespaceOf(std::int32_t binding) const {
    Index ns = bindings_[binding].ns;
    return ns == kNoNamespace ? std::string_view() : std::string_view(namespaces_[ns]);
  }
  XML_Error declare(std::string_view prefix, std::string_view ns, bool isDefault);
  void unbind();
  bool sameExpandedNames();

  // deques: the views the maps hold stay where they are as entries are added.
  std::deque<Prefix> prefixes_;
  std::unordered_map<std::string_view, Index> prefixByName_;
  std::deque<std::string> namespaces_;
  std::unordered_map<std::string_view, Index> namespaceByName_;
  std::vector<Binding> bindings_;
  std::int32_t defaultBinding_ = kUnbound;
  std::vector<std::size_t> opened_;  // per open tag, the size of bindings_ before it
  // Most prefixed names of a part use the prefix of the name before.
  Index lastPrefix_ = kDefaultPrefix;
  std::vector<Attribute> pending_;
  NameStartCharacters nameStarts_;
  // Per tag, the prefixes its attributes use and their namespaces, to see two on one namespace:
  // up to kFewPrefixes, compared one by one; a tag with more is checked by sorting its names.
  static constexpr std::size_t kFewPrefixes = 8;
  std::vector<std::pair<Index, Index>> attributePrefixes_;
};

}  // namespace qarvo
