// A part read once, as a stream of events, by a strict parser (Expat, with a namespace layer of
// ours that takes and refuses exactly what Expat's own namespace processing would), and
// written while it is read: what a handler leaves alone is copied from the source bytes as it
// stood, and a handler replaces or adds only what it changes. There is no document tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/file_error.h"

namespace qarvo {

struct XmlName {
  std::string_view ns, local, prefix;
  std::string qualified() const;
};

struct XmlAttribute {
  XmlName name;
  std::string_view value;
};

// A namespace declaration: prefix "" for the default namespace.
struct XmlDeclaration {
  std::string_view prefix, uri;
};

// A small value a handler gives each element when it starts and is handed back with every event
// inside it and at its end: what the handler took the element for, so that it keeps no stack of
// its own. 0 is what the root's parent has.
using XmlMark = std::uint8_t;

// Valid during the handler call that receives it.
struct XmlElement {
  XmlName name;
  const std::vector<XmlAttribute>& attributes;  // as written, defaulted ones left out
  const std::vector<XmlDeclaration>& declarations;
  std::size_t begin, end;  // the start tag's bytes in the source
  bool selfClosing;
  int depth = 1;           // the root's is 1
  XmlName parent;          // empty for the root
  XmlMark parentMark = 0;  // what the handler answered for the parent
  // The value of the attribute of this name in no namespace, if the tag has one.
  std::optional<std::string_view> plain(std::string_view local) const;
};

// An element's end. begin/end: the end tag's bytes; both the start tag's end for a self-closing
// element.
struct XmlEnd {
  XmlName name;
  std::size_t begin, end;
  int depth;
  XmlName parent;
  XmlMark mark;  // what the handler answered at the element's start
  XmlMark parentMark;
};

// The declarations in scope, kept as they open and close, so that a name is resolved or chosen
// without looking at any ancestor.
class NamespaceScope {
 public:
  void declare(std::string_view prefix, std::string_view uri);
  void undeclare(std::string_view prefix);
  // "" when unbound (the default namespace may be; a prefix never is while declared).
  std::string_view uri(std::string_view prefix) const;
  // A prefix bound to ns, not the default one: `preferred` when it is, else the first in order.
  std::optional<std::string_view> prefixFor(std::string_view ns, std::string_view preferred) const;
  // For an element name in ns: "" when ns is the default namespace, else prefixFor.
  std::optional<std::string_view> elementPrefixFor(std::string_view ns,
                                                   std::string_view preferred) const;
  // `preferred`, or with a number added, so that it is bound to nothing here.
  std::string unusedPrefix(std::string_view preferred) const;
  // Changes whenever a declaration comes into or goes out of scope: markup made for one scope
  // can be reused while it stays the same.
  std::uint64_t generation() const { return generation_; }

 private:
  // Per prefix, its bindings from outermost to innermost; per namespace, the prefixes whose
  // innermost binding it is.
  std::unordered_map<std::string, std::vector<std::string>> bindings_;
  std::unordered_map<std::string, std::set<std::string, std::less<>>> boundTo_;
  std::uint64_t generation_ = 0;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // The first refusal the handler made, or nullptr: streamXml stops the parser once there is one
  // and answers it. Handlers refuse through the XmlOutput they write, and answer its refusal; one
  // that only reads has none.
  virtual const FileError* refusal() const { return nullptr; }
  // Answers the element's mark.
  virtual XmlMark startElement(const XmlElement& element) = 0;
  virtual void endElement(const XmlEnd&) {}
  // `enclosing`: the mark of the element the text is in.
  virtual void text(std::string_view /*decoded*/, XmlMark /*enclosing*/) {}
};

// What a part's XML declaration says of its encoding, against its bytes read as UTF-8.
enum class DeclaredEncoding {
  Utf8,             // no declaration, no label, or UTF-8
  AsciiCompatible,  // another label under which these bytes, all ASCII, read the same
  Disagrees,        // a label under which the bytes would read differently, or an unknown one
  NotAName,         // a label that is no encoding name: the declaration is malformed, and the
                    // parser refuses it as it stands
};
DeclaredEncoding declaredEncoding(std::string_view text);
// Names UTF-8 in the declaration of a part whose label is AsciiCompatible: it is the same text,
// and one written back with converted text in it holds UTF-8. Answers whether it changed.
bool relabelAsUtf8(std::string& text);
// Names UTF-8 in the declaration whatever it named, for reading a part as UTF-8 all the same.
void labelUtf8(std::string& text);

// Parses the whole text, calling the handler for each event in document order, with where it
// stands: its depth, its parent's name and the marks the handler gave. Refuses with
// invalidMessage (and where the parser stopped) text that is not well-formed XML 1.0 with
// namespaces, any entity declaration (no office program writes one; refusing them leaves no
// expansion to bound) and a declaration naming an encoding other than UTF-8; answers the
// handler's own refusal once it makes one.
FileStatus streamXml(std::string_view text, const std::string& invalidMessage, XmlHandler& handler,
                     NamespaceScope& scope);

}  // namespace qarvo
