// Expat created with XML_ParserCreateNS and triplets, its events handed on as streamXml hands on
// its own, with streamXml's own refusals (entity declarations and references, encodings). The
// bookkeeping of frames and offsets repeats the reader's on purpose: an oracle that shared the
// reader's code could not catch a fault in it.
#include "expat_namespace_oracle.h"

#include <expat.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace qarvo::fuzz {
namespace {

// Runs Expat in namespace mode with triplets over the text and hands its element, text and
// namespace events on to an XmlHandler and a NamespaceScope. A Parse record is shared by every
// callback: a stack of open-element frames holding each start's returned mark, the namespace
// declarations gathered since the last start, and a refused flag. Entity declarations, skipped
// entities and a declared encoding other than UTF-8 set that flag and stop the parser, and every
// later callback then returns at once. Expat reports each name as namespace, local name and prefix
// joined by kSeparator.
constexpr char kSeparator = '\x01';
constexpr std::size_t kPieceBytes = 256 * 1024;

// With no separator the whole string is the local name. One separator gives namespace and local
// name; a second puts the prefix after it, so "u\x01a\x01w" becomes namespace "u", local "a",
// prefix "w".
XmlName splitName(const char* s) {
  std::string_view all(s);
  auto first = all.find(kSeparator);
  if (first == std::string_view::npos) return {{}, all, {}};
  XmlName n;
  n.ns = all.substr(0, first);
  auto second = all.find(kSeparator, first + 1);
  if (second == std::string_view::npos) {
    n.local = all.substr(first + 1);
  } else {
    n.local = all.substr(first + 1, second - first - 1);
    n.prefix = all.substr(second + 1);
  }
  return n;
}

struct Parse {
  std::string_view text;
  XmlHandler* handler = nullptr;
  NamespaceScope* scope = nullptr;
  XML_Parser parser = nullptr;
  bool refused = false;
  std::vector<XmlAttribute> attributes;
  std::vector<XmlDeclaration> declarations;
  std::vector<std::string> declarationText;
  struct Frame {
    XmlName name;
    std::size_t selfClosedAt;
    XmlMark mark;
  };
  std::vector<Frame> open;
  std::set<std::string, std::less<>> namespaces;

  // Frames outlive Expat's name buffers, so the local name and prefix are re-pointed into text,
  // taking the tag to start with '<' at begin. For example, begin 10 and prefix "w" put the prefix
  // at 11 and the local name at 13. Namespaces are kept in a set, whose nodes do not move, so the
  // views stay valid.
  XmlName keptName(const XmlName& n, std::size_t begin) {
    std::size_t prefixAt = begin + 1;
    std::size_t localAt = n.prefix.empty() ? prefixAt : prefixAt + n.prefix.size() + 1;
    auto ns = namespaces.emplace(n.ns).first;
    return {*ns, text.substr(localAt, n.local.size()), text.substr(prefixAt, n.prefix.size())};
  }
  void refuse() {
    refused = true;
    XML_StopParser(parser, XML_FALSE);
  }
  std::pair<std::size_t, std::size_t> eventBytes() const {
    auto begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser));
    return {begin, begin + static_cast<std::size_t>(XML_GetCurrentByteCount(parser))};
  }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& p = *static_cast<Parse*>(data);
  if (p.refused) return;
  int specified = XML_GetSpecifiedAttributeCount(p.parser);
  p.attributes.clear();
  // The specified count counts names and values alike, hence the step of two; defaulted attributes
  // past it are left out.
  for (int i = 0; i < specified; i += 2) p.attributes.push_back({splitName(atts[i]), atts[i + 1]});
  p.declarations.clear();
  // declarationText holds prefix and URI pairs in turn, gathered since the last start tag and
  // cleared once this start is handled.
  for (std::size_t i = 0; i < p.declarationText.size(); i += 2)
    p.declarations.push_back({p.declarationText[i], p.declarationText[i + 1]});
  auto [begin, end] = p.eventBytes();
  // A tag ending in "/>" records its end offset, so its end event gets begin and end both at that
  // offset rather than Expat's byte range.
  bool selfClosing = end - begin >= 2 && p.text.substr(end - 2, 2) == "/>";
  const Parse::Frame* parent = p.open.empty() ? nullptr : &p.open.back();
  XmlElement e{splitName(name),
               p.attributes,
               p.declarations,
               begin,
               end,
               selfClosing,
               static_cast<int>(p.open.size()) + 1,
               parent ? parent->name : XmlName{},
               parent ? parent->mark : XmlMark{0}};
  XmlMark mark = p.handler->startElement(e);
  p.open.push_back({p.keptName(e.name, begin), selfClosing ? end : std::string_view::npos, mark});
  p.declarationText.clear();
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto& p = *static_cast<Parse*>(data);
  if (p.refused) return;
  Parse::Frame frame = p.open.back();
  p.open.pop_back();
  XmlEnd e{frame.name,
           frame.selfClosedAt,
           frame.selfClosedAt,
           static_cast<int>(p.open.size()) + 1,
           {},
           frame.mark,
           0};
  // Only an element closed by its own end tag takes the byte range of the current event.
  if (frame.selfClosedAt == std::string_view::npos) std::tie(e.begin, e.end) = p.eventBytes();
  if (!p.open.empty()) {
    e.parent = p.open.back().name;
    e.parentMark = p.open.back().mark;
  }
  p.handler->endElement(e);
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
  auto& p = *static_cast<Parse*>(data);
  if (p.refused) return;
  p.handler->text(std::string_view(s, static_cast<std::size_t>(len)),
                  p.open.empty() ? XmlMark{0} : p.open.back().mark);
}

void XMLCALL onDeclare(void* data, const XML_Char* prefix, const XML_Char* uri) {
  auto& p = *static_cast<Parse*>(data);
  if (p.refused) return;
  // A null prefix or URI is passed on as an empty string, both to the pending list and to the
  // scope.
  p.declarationText.emplace_back(prefix ? prefix : "");
  p.declarationText.emplace_back(uri ? uri : "");
  p.scope->declare(prefix ? prefix : "", uri ? uri : "");
}

void XMLCALL onUndeclare(void* data, const XML_Char* prefix) {
  auto& p = *static_cast<Parse*>(data);
  if (p.refused) return;
  p.scope->undeclare(prefix ? prefix : "");
}

void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*,
                                 const XML_Char*) {
  static_cast<Parse*>(data)->refuse();
}

void XMLCALL onDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int) {
  // A declaration without an encoding is accepted; a named encoding is lowercased, so "UTF-8" and
  // "utf-8" both pass.
  if (!encoding) return;
  std::string named(encoding);
  for (char& c : named) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (named != "utf-8") static_cast<Parse*>(data)->refuse();
}

void XMLCALL onSkippedEntity(void* data, const XML_Char*, int) {
  static_cast<Parse*>(data)->refuse();
}

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

bool oracleStreamXml(std::string_view text, XmlHandler& handler, NamespaceScope& scope) {
  // The deleter frees the parser on every return path.
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS("UTF-8", kSeparator));
  if (!parser) return false;
  Parse p;
  p.text = text;
  p.handler = &handler;
  p.scope = &scope;
  p.parser = parser.get();
  XML_SetUserData(parser.get(), &p);
  XML_SetReturnNSTriplet(parser.get(), 1);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetNamespaceDeclHandler(parser.get(), onDeclare, onUndeclare);
  XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
  XML_SetSkippedEntityHandler(parser.get(), onSkippedEntity);
  XML_SetXmlDeclHandler(parser.get(), onDeclaration);
  XML_Status status = XML_STATUS_OK;
  std::size_t at = 0;
  do {
    // The text goes in 256 KiB pieces, the last flagged final: 600 KiB is fed as 256, 256 and 88
    // KiB. Empty text makes a single zero-byte final call.
    std::size_t piece = std::min(kPieceBytes, text.size() - at);
    bool last = at + piece == text.size();
    status = XML_Parse(parser.get(), text.data() + at, static_cast<int>(piece), last);
    at += piece;
    if (last) break;
  } while (status == XML_STATUS_OK && !p.refused);
  // Success needs both Expat's status and the absence of a refusal, since a stopped parser may
  // still report success.
  return status == XML_STATUS_OK && !p.refused;
}

}  // namespace qarvo::fuzz
