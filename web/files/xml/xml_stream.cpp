// The Expat parser behind streamXml, the namespace layer over it, and the namespace scope kept.
#include "files/xml/xml_stream.h"

#include <expat.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <memory>
#include <tuple>

#include "files/file_error.h"
#include "files/xml/namespace_bindings.h"
#include "files/xml/prolog_names.h"
#include "files/xml/xml_refusal_detail.h"

namespace qarvo {
namespace {

constexpr std::size_t kPieceBytes = 256 * 1024;

struct Parse {
  std::string_view text;
  XmlHandler* handler = nullptr;
  NamespaceScope* scope = nullptr;
  XML_Parser parser = nullptr;
  bool refused = false;
  NamespaceBindings bindings;
  PrologNames prolog;
  bool inProlog = true;
  ResolvedTag tag;
  // Set when namespace processing refuses the text: what Expat's namespace mode would have said.
  std::optional<XmlRefusalDetail> namespaceRefusal;
  struct Frame {
    // Its name in views that outlast the parser's strings: local part and prefix in the source,
    // the namespace interned by the bindings.
    XmlName name;
    // The end of its start tag when it closed itself, else npos.
    std::size_t selfClosedAt;
    XmlMark mark;
  };
  std::vector<Frame> open;

  // The start tag at `begin` opens with its qualified name.
  XmlName keptName(const XmlName& n, std::size_t begin) const {
    std::size_t prefixAt = begin + 1;
    std::size_t localAt = n.prefix.empty() ? prefixAt : prefixAt + n.prefix.size() + 1;
    XmlName k{n.ns, text.substr(localAt, n.local.size()), text.substr(prefixAt, n.prefix.size())};
    assert(k.local == n.local && k.prefix == n.prefix);
    return k;
  }

  bool handlerRefused = false;
  // Expat may still deliver an event or two after it was told to stop: they are passed over.
  bool stopped() const { return refused || handlerRefused || namespaceRefusal; }
  // After each event: a refusal the handler made stops the parser, and is what the parse answers.
  void checkHandler() {
    if (!handler->refusal()) return;
    handlerRefused = true;
    XML_StopParser(parser, XML_FALSE);
  }
  void refuse() {
    refused = true;
    XML_StopParser(parser, XML_FALSE);
  }
  void refuseNamespaces(XML_Error error) {
    namespaceRefusal = namespaceRefusalDetail(parser, error);
    XML_StopParser(parser, XML_FALSE);
  }
  std::pair<std::size_t, std::size_t> eventBytes() const {
    auto begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser));
    return {begin, begin + static_cast<std::size_t>(XML_GetCurrentByteCount(parser))};
  }
};

// The prolog's tokens that nothing else takes, until the root starts: the names of its document
// type declaration are checked here.
void XMLCALL onPrologToken(void* data, const XML_Char* s, int len) {
  auto& p = *static_cast<Parse*>(data);
  if (p.stopped()) return;
  if (!p.prolog.take(std::string_view(s, static_cast<std::size_t>(len))))
    p.refuseNamespaces(XML_ERROR_SYNTAX);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& p = *static_cast<Parse*>(data);
  if (p.stopped()) return;
  if (p.inProlog) {
    p.inProlog = false;
    XML_SetDefaultHandlerExpand(p.parser, nullptr);
  }
  auto [begin, end] = p.eventBytes();
  // Only a document type can make the parser pass over a reference to an entity nobody
  // declared; namespace mode refuses one whose name has a colon as it reads the tag.
  if (p.prolog.sawDocumentType() && refersToPrefixedEntity(p.text.substr(begin, end - begin)))
    return p.refuseNamespaces(XML_ERROR_INVALID_TOKEN);
  if (XML_Error e = p.bindings.start(name, atts, XML_GetSpecifiedAttributeCount(p.parser), p.tag))
    return p.refuseNamespaces(e);
  for (const auto& d : p.tag.declarations) p.scope->declare(d.prefix, d.uri);
  {
    bool selfClosing = end - begin >= 2 && p.text.substr(end - 2, 2) == "/>";
    const Parse::Frame* parent = p.open.empty() ? nullptr : &p.open.back();
    XmlElement e{p.tag.name,
                 p.tag.attributes,
                 p.tag.declarations,
                 begin,
                 end,
                 selfClosing,
                 static_cast<int>(p.open.size()) + 1,
                 parent ? parent->name : XmlName{},
                 parent ? parent->mark : XmlMark{0}};
    XmlMark mark = p.handler->startElement(e);
    p.open.push_back({p.keptName(e.name, begin), selfClosing ? end : std::string_view::npos, mark});
  }
  p.checkHandler();
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto& p = *static_cast<Parse*>(data);
  if (p.stopped()) return;
  {
    Parse::Frame frame = p.open.back();
    p.open.pop_back();
    XmlEnd e{frame.name,
             frame.selfClosedAt,
             frame.selfClosedAt,
             static_cast<int>(p.open.size()) + 1,
             {},
             frame.mark,
             0};
    if (frame.selfClosedAt == std::string_view::npos) std::tie(e.begin, e.end) = p.eventBytes();
    if (!p.open.empty()) {
      e.parent = p.open.back().name;
      e.parentMark = p.open.back().mark;
    }
    p.handler->endElement(e);
    p.bindings.end([&](std::string_view prefix) { p.scope->undeclare(prefix); });
  }
  p.checkHandler();
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
  auto& p = *static_cast<Parse*>(data);
  if (p.stopped()) return;
  p.handler->text(std::string_view(s, static_cast<std::size_t>(len)),
                  p.open.empty() ? XmlMark{0} : p.open.back().mark);
  p.checkHandler();
}

// Namespace mode's tokenizer takes no colon in a processing instruction's target.
void XMLCALL onProcessingInstruction(void* data, const XML_Char* target, const XML_Char*) {
  auto& p = *static_cast<Parse*>(data);
  if (p.stopped()) return;
  if (std::strchr(target, ':')) p.refuseNamespaces(XML_ERROR_INVALID_TOKEN);
}

void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*,
                                 const XML_Char*) {
  static_cast<Parse*>(data)->refuse();
}

// Every part is read as UTF-8 and written back with its declaration as it was: one that names
// another encoding would then tell a reader to decode it wrongly.
void XMLCALL onDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int standalone) {
  static_cast<Parse*>(data)->prolog.setStandalone(standalone == 1);
  if (!encoding) return;
  std::string_view named(encoding);
  constexpr std::string_view kUtf8 = "utf-8";
  bool utf8 = named.size() == kUtf8.size();
  for (std::size_t i = 0; utf8 && i < named.size(); ++i) {
    utf8 = char(std::tolower(static_cast<unsigned char>(named[i]))) == kUtf8[i];
  }
  if (!utf8) static_cast<Parse*>(data)->refuse();
}

// A reference to an entity that a document type outside the part might declare.
void XMLCALL onSkippedEntity(void* data, const XML_Char*, int) {
  static_cast<Parse*>(data)->refuse();
}

// Labels of encodings in which every byte below 0x80 is the ASCII character: text made only of
// such bytes reads the same under them as under UTF-8.
constexpr std::string_view kAsciiCompatibleLabels[] = {
    "us-ascii",     "ascii",        "iso646-us",    "ansi_x3.4-1968", "iso-8859-1",
    "iso_8859-1",   "latin1",       "l1",           "iso-8859-2",     "iso-8859-3",
    "iso-8859-4",   "iso-8859-5",   "iso-8859-6",   "iso-8859-7",     "iso-8859-8",
    "iso-8859-9",   "iso-8859-10",  "iso-8859-11",  "iso-8859-13",    "iso-8859-14",
    "iso-8859-15",  "iso-8859-16",  "windows-1250", "windows-1251",   "windows-1252",
    "windows-1253", "windows-1254", "windows-1255", "windows-1256",   "windows-1257",
    "windows-1258", "cp1252",       "koi8-r",       "koi8-u",         "euc-jp",
    "euc-kr",       "gb2312",       "gbk",          "gb18030",        "big5",
};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
      return false;
  }
  return true;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the declaration's encoding label stands, when the text opens with a declaration that has
// one. Only located here; whether the declaration is well-formed is the parser's to say.
std::optional<std::pair<std::size_t, std::size_t>> encodingLabel(std::string_view text) {
  constexpr std::string_view kOpen = "<?xml";
  if (!text.starts_with(kOpen) || text.size() <= kOpen.size() || !isXmlSpace(text[kOpen.size()]))
    return std::nullopt;
  std::size_t close = text.find("?>");
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view decl = text.substr(0, close);
  constexpr std::string_view kName = "encoding";
  for (std::size_t at = decl.find(kName); at != std::string_view::npos;
       at = decl.find(kName, at + 1)) {
    if (!isXmlSpace(decl[at - 1])) continue;
    std::size_t i = at + kName.size();
    while (i < decl.size() && isXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') continue;
    ++i;
    while (i < decl.size() && isXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) continue;
    std::size_t end = decl.find(decl[i], i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::pair{i + 1, end - i - 1};
  }
  return std::nullopt;
}

bool allAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// XML's EncName: [A-Za-z] ([A-Za-z0-9._] | '-')*.
bool isEncodingName(std::string_view name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.empty() || !letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

DeclaredEncoding declaredEncoding(std::string_view text) {
  auto label = encodingLabel(text);
  if (!label) return DeclaredEncoding::Utf8;
  std::string_view named = text.substr(label->first, label->second);
  if (!isEncodingName(named)) return DeclaredEncoding::NotAName;
  if (equalsIgnoringAsciiCase(named, "utf-8")) return DeclaredEncoding::Utf8;
  bool compatible = false;
  for (auto known : kAsciiCompatibleLabels)
    compatible = compatible || equalsIgnoringAsciiCase(named, known);
  return compatible && allAscii(text) ? DeclaredEncoding::AsciiCompatible
                                      : DeclaredEncoding::Disagrees;
}

bool relabelAsUtf8(std::string& text) {
  if (declaredEncoding(text) != DeclaredEncoding::AsciiCompatible) return false;
  labelUtf8(text);
  return true;
}

void labelUtf8(std::string& text) {
  if (auto label = encodingLabel(text)) text.replace(label->first, label->second, "UTF-8");
}

std::string XmlName::qualified() const {
  if (prefix.empty()) return std::string(local);
  std::string q;
  q.reserve(prefix.size() + 1 + local.size());
  q.append(prefix).append(1, ':').append(local);
  return q;
}

std::optional<std::string_view> XmlElement::plain(std::string_view local) const {
  for (const auto& a : attributes) {
    if (a.name.ns.empty() && a.name.local == local) return a.value;
  }
  return std::nullopt;
}

FileStatus streamXml(std::string_view text, const std::string& invalidMessage, XmlHandler& handler,
                     NamespaceScope& scope) {
  // The text is UTF-8 whatever its declaration says: entries are decoded as UTF-8 before this.
  // Expat takes text whose first two bytes hold a NUL for UTF-16 whatever it is told, and would
  // hand on names and text that are not the bytes they stand for; read as UTF-8, the NUL is no
  // XML character at all.
  if (std::size_t nul = text.substr(0, 2).find('\0'); nul != std::string_view::npos)
    return FileError{invalidMessage, nulRefusalDetail(nul)};
  // Without namespace processing: the bindings below do it, for much less than Expat's own,
  // which copies and hashes a prefixed attribute's namespace for every attribute.
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return FileError{outOfMemoryMessage()};
  Parse p;
  p.text = text;
  p.handler = &handler;
  p.scope = &scope;
  p.parser = parser.get();
  XML_SetUserData(parser.get(), &p);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetProcessingInstructionHandler(parser.get(), onProcessingInstruction);
  // Expanding: a default handler that does not expand would change what the parser reads.
  XML_SetDefaultHandlerExpand(parser.get(), onPrologToken);
  XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
  XML_SetSkippedEntityHandler(parser.get(), onSkippedEntity);
  XML_SetXmlDeclHandler(parser.get(), onDeclaration);
  // Fed in pieces, so that the parser's own buffer holds a piece rather than a copy of the whole
  // part; event offsets count from the start of the text all the same.
  XML_Status status = XML_STATUS_OK;
  std::size_t at = 0;
  do {
    std::size_t piece = std::min(kPieceBytes, text.size() - at);
    bool last = at + piece == text.size();
    status = XML_Parse(parser.get(), text.data() + at, static_cast<int>(piece), last);
    at += piece;
    if (last) break;
  } while (status == XML_STATUS_OK && !p.stopped());
  if (const FileError* refusal = handler.refusal()) return *refusal;
  if (status != XML_STATUS_OK || p.refused || p.namespaceRefusal) {
    if (XML_GetErrorCode(parser.get()) == XML_ERROR_NO_MEMORY)
      return FileError{outOfMemoryMessage()};
    if (p.namespaceRefusal) return FileError{invalidMessage, *p.namespaceRefusal};
    return FileError{invalidMessage, refusalDetail(parser.get(), p.refused)};
  }
  return {};
}

void NamespaceScope::declare(std::string_view prefix, std::string_view uri) {
  ++generation_;
  auto& stack = bindings_[std::string(prefix)];
  if (!stack.empty()) {
    auto it = boundTo_.find(stack.back());
    if (it != boundTo_.end()) it->second.erase(std::string(prefix));
  }
  stack.emplace_back(uri);
  if (!uri.empty()) boundTo_[std::string(uri)].emplace(prefix);
}

void NamespaceScope::undeclare(std::string_view prefix) {
  auto found = bindings_.find(std::string(prefix));
  if (found == bindings_.end() || found->second.empty()) return;
  ++generation_;
  auto& stack = found->second;
  auto it = boundTo_.find(stack.back());
  if (it != boundTo_.end()) it->second.erase(found->first);
  stack.pop_back();
  if (!stack.empty() && !stack.back().empty()) boundTo_[stack.back()].insert(found->first);
}

std::string_view NamespaceScope::uri(std::string_view prefix) const {
  auto found = bindings_.find(std::string(prefix));
  if (found == bindings_.end() || found->second.empty()) return {};
  return found->second.back();
}

std::optional<std::string_view> NamespaceScope::prefixFor(std::string_view ns,
                                                          std::string_view preferred) const {
  auto it = boundTo_.find(std::string(ns));
  if (it == boundTo_.end()) return std::nullopt;
  const auto& prefixes = it->second;
  auto begin = prefixes.begin();
  if (begin != prefixes.end() && begin->empty()) ++begin;  // the default namespace
  if (begin == prefixes.end()) return std::nullopt;
  if (auto p = prefixes.find(preferred); p != prefixes.end() && !p->empty()) {
    return std::string_view(*p);
  }
  return std::string_view(*begin);
}

std::optional<std::string_view> NamespaceScope::elementPrefixFor(std::string_view ns,
                                                                 std::string_view preferred) const {
  if (!ns.empty() && uri("") == ns) return std::string_view();
  return prefixFor(ns, preferred);
}

std::string NamespaceScope::unusedPrefix(std::string_view preferred) const {
  std::string candidate(preferred);
  for (int i = 1; !uri(candidate).empty() || candidate == "xml" || candidate == "xmlns"; ++i) {
    candidate = std::string(preferred) + std::to_string(i);
  }
  return candidate;
}

}  // namespace qarvo
