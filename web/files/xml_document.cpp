// Parsing with the namespace checks, serializing, and namespace-aware editing helpers.
#include "files/xml_document.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "files/file_error.h"
#include "files/ooxml_names.h"
#include "files/xml_references.h"
#include "files/xml_walk.h"

namespace qarvo {
namespace {

// Declarations, processing instructions, comments, whitespace-only text and the document type are
// kept as nodes, so the saved part still holds them.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                                   pugi::parse_comments | pugi::parse_ws_pcdata |
                                   pugi::parse_doctype;

// A name with no colon needs only to be nonempty; otherwise there must be exactly one colon,
// neither first nor last. "a:b" passes, while ":b", "a:" and "a:b:c" fail.
bool validQName(std::string_view name) {
  auto colon = name.find(':');
  if (colon == std::string_view::npos) return !name.empty();
  return colon > 0 && colon + 1 < name.size() &&
         name.find(':', colon + 1) == std::string_view::npos;
}

// An empty string counts as whitespace, because all_of over no characters is true.
bool isWhitespace(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Whether the text opens with an XML declaration, after a byte-order mark at most.
bool opensWithDeclaration(std::string_view text) {
  // The UTF-8 byte-order mark is skipped, so a declaration right after it still counts as opening
  // the text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text.substr(0, 5) == "<?xml";
}

// What a namespace-aware parser refuses beyond plain well-formedness. pugixml takes an XML
// declaration anywhere outside the root element; only the very start of the text may hold one.
bool namespacesWellFormed(const pugi::xml_document& doc, bool declarationFirst) {
  // Top-level elements are counted, because the part must have exactly one root.
  int roots = 0;
  for (auto n : doc.children()) {
    if (n.type() == pugi::node_element) ++roots;
    // A declaration node is allowed only as the first child, and only when the text itself began
    // with one.
    if (n.type() == pugi::node_declaration && (n != doc.first_child() || !declarationFirst)) {
      return false;
    }
    // Text or CDATA beside the root, outside any element, is refused unless it is whitespace.
    if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) &&
        !isWhitespace(n.value())) {
      return false;
    }
  }
  if (roots != 1) return false;
  bool ok = true;
  // Holds (namespace, local) for this element's prefixed attributes. It refuses a:x and b:x when a
  // and b are bound to the same namespace, which raw-name comparison alone misses. It is cleared
  // for each element.
  std::vector<std::pair<std::string_view, std::string_view>> expanded;
  auto check = [&](pugi::xml_node e, const NamespaceScope& scope) {
    std::string_view name = e.name();
    if (!validQName(name)) return false;
    auto [prefix, local] = splitName(name);
    std::string_view ns;
    // An element prefixed "xmlns" is refused, and so is a prefix the scope cannot resolve.
    if (prefix == "xmlns" || !scope.resolve(prefix, ns)) return false;
    expanded.clear();
    for (auto a : e.attributes()) {
      std::string_view an = a.name();
      if (!validQName(an)) return false;
      // Each attribute's raw name is compared with every earlier one, so "a" twice is refused
      // before any namespace is looked at.
      for (auto b = e.first_attribute(); b != a; b = b.next_attribute()) {
        if (an == b.name()) return false;
      }
      auto [ap, al] = splitName(an);
      if (ap == "xmlns") {
        // This branch sees only prefixed declarations, because a bare "xmlns" splits with an empty
        // prefix and is passed over below. It refuses binding the prefix "xmlns" and binding a
        // prefix to an empty namespace.
        if (al == "xmlns" || *a.value() == '\0') return false;
        // The prefix "xml" may be bound only to XML_NS, and XML_NS only to "xml". So xmlns:xml
        // with another URI fails, and so does xmlns:x with XML_NS as its value.
        if ((al == "xml") != (XML_NS == a.value())) return false;
        continue;
      }
      // Unprefixed attributes are in no namespace, so they cannot clash by expanded name.
      if (ap.empty()) continue;
      std::string_view ans;
      if (!scope.resolve(ap, ans)) return false;
      for (auto& [n2, l2] : expanded) {
        if (n2 == ans && l2 == al) return false;
      }
      expanded.emplace_back(ans, al);
    }
    return true;
  };
  walkElements(
      doc,
      [&](pugi::xml_node e, std::string_view, std::string_view, const NamespaceScope& scope) {
        // After the first failure the walk still visits every element, but the check no longer
        // runs.
        if (ok && !check(e, scope)) ok = false;
      },
      [](pugi::xml_node) {});
  return ok;
}

// The prefix a namespace declaration binds ("" for the default one), or nothing for any other
// attribute. Runs for every attribute of every ancestor on a lookup: rejects on the first bytes.
bool declaredPrefix(const char* name, std::string_view& prefix) {
  // The first-byte test rejects most attribute names before strncmp runs. A name[5] of NUL means
  // exactly "xmlns", the default declaration.
  if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0) return false;
  if (name[5] == '\0') {
    prefix = {};
    return true;
  }
  // "xmlnsfoo" and a bare "xmlns:" bind nothing.
  if (name[5] != ':' || name[6] == '\0') return false;
  prefix = name + 6;
  return true;
}

// The walk resolves names only after pushing the element's own declarations; this does the
// same for one element, searching its ancestors.
bool resolvePrefix(pugi::xml_node element, std::string_view prefix, std::string_view& ns) {
  // "xml" is bound without any declaration.
  if (prefix == "xml") {
    ns = XML_NS;
    return true;
  }
  // The search starts with the element's own attributes and moves outward, so the nearest
  // declaration shadows outer ones.
  for (auto n = element; n && n.type() == pugi::node_element; n = n.parent()) {
    for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
      std::string_view declared;
      if (declaredPrefix(a.name(), declared) && declared == prefix) {
        ns = a.value();
        return true;
      }
    }
  }
  // An undeclared empty prefix still resolves, to no namespace. Any other unbound prefix fails,
  // with ns left empty.
  ns = {};
  return prefix.empty();
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    // Half again rather than double when the estimate falls short.
    if (out.size() + size > out.capacity()) {
      // For example, with capacity 1000 and size 990, a 20-byte write reserves max(1010, 1500) =
      // 1500.
      out.reserve(std::max(out.size() + size, out.capacity() + out.capacity() / 2));
    }
    out.append(static_cast<const char*>(data), size);
  }
};

}  // namespace

// In-place loading rewrites the buffer and leaves the nodes pointing into it. That is why the
// references check and the declaration test run on the raw text first. The buffer also lives in
// the part, so it lasts as long as the document.
std::unique_ptr<XmlPart> parseXml(std::string text, const std::string& invalidMessage) {
  auto part = std::make_unique<XmlPart>();
  part->buffer = std::move(text);
  if (!referencesWellFormed(part->buffer)) throw FileError(invalidMessage);
  bool declarationFirst = opensWithDeclaration(part->buffer);
  auto result = part->doc.load_buffer_inplace(part->buffer.data(), part->buffer.size(),
                                              kParseOptions, pugi::encoding_utf8);
  // A pugixml parse failure and a failed namespace check both throw the same invalidMessage, with
  // no detail attached.
  if (!result || !namespacesWellFormed(part->doc, declarationFirst))
    throw FileError(invalidMessage);
  return part;
}

// The reserve covers the source size, plus the caller's growth, plus an eighth of the source. An
// 80,000-byte part with growth 1,000 reserves 91,000. Raw format with an empty indent adds no
// whitespace.
std::string serializeXml(const XmlPart& part, std::size_t growth) {
  StringWriter w;
  w.out.reserve(part.buffer.size() + growth + part.buffer.size() / 8);
  part.doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
  return std::move(w.out);
}

std::string_view localName(pugi::xml_node node) { return splitName(node.name()).second; }
std::string_view localName(pugi::xml_attribute attr) { return splitName(attr.name()).second; }

// An unbound prefix gives "" here, the same answer as no namespace.
std::string_view namespaceOf(pugi::xml_node element) {
  std::string_view ns;
  resolvePrefix(element, splitName(element.name()).first, ns);
  return ns;
}

bool isElement(pugi::xml_node node, std::string_view ns, std::string_view local) {
  return node.type() == pugi::node_element && localName(node) == local && namespaceOf(node) == ns;
}

pugi::xml_node childElement(pugi::xml_node parent, std::string_view ns, std::string_view local) {
  for (auto c = parent.first_child(); c; c = c.next_sibling()) {
    if (isElement(c, ns, local)) return c;
  }
  return {};
}

// Matches by local name alone; the prefix and namespace are ignored.
pugi::xml_node childElementAnyNs(pugi::xml_node parent, std::string_view local) {
  for (auto c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && localName(c) == local) return c;
  }
  return {};
}

namespace {

// A prefix bound to ns at `at` (the empty one counts for elements only), or a fresh prefix
// with the declaration that binds it.
std::string prefixFor(pugi::xml_node at, std::string_view ns, std::string_view preferred,
                      bool forAttribute, std::string* declaration) {
  std::string_view found;
  // For elements, the default namespace wins when it equals ns. A request for no namespace, with
  // no default declared, also gets "".
  if (!forAttribute && resolvePrefix(at, "", found) && found == ns) return "";
  // Prefixes bound in scope, nearest first, whichever still resolves to ns at `at`.
  for (auto n = at; n && n.type() == pugi::node_element; n = n.parent()) {
    for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
      std::string_view p;
      if (declaredPrefix(a.name(), p) && !p.empty() && ns == a.value()) {
        if (resolvePrefix(at, p, found) && found == ns) return std::string(p);
      }
    }
  }
  std::string candidate(preferred);
  // Tries preferred, then preferred1, preferred2 and so on, until one resolves to nothing; if "p"
  // is bound, "p1" is tried. "xml" always resolves, so it is never chosen.
  for (int i = 1; resolvePrefix(at, candidate, found) && !found.empty(); ++i) {
    candidate = std::string(preferred) + std::to_string(i);
  }
  *declaration = "xmlns:" + candidate;
  return candidate;
}

std::string qualified(std::string_view prefix, std::string_view local) {
  if (prefix.empty()) return std::string(local);
  return std::string(prefix) + ":" + std::string(local);
}

}  // namespace

// Any declaration needed goes on the new element itself, so it covers only that element and its
// descendants. A null `before` appends at the end.
pugi::xml_node insertElement(pugi::xml_node parent, pugi::xml_node before, std::string_view ns,
                             std::string_view local, std::string_view preferredPrefix) {
  std::string declaration;
  std::string prefix = prefixFor(parent, ns, preferredPrefix, false, &declaration);
  std::string name = qualified(prefix, local);
  pugi::xml_node e =
      before ? parent.insert_child_before(name.c_str(), before) : parent.append_child(name.c_str());
  if (!declaration.empty()) {
    e.append_attribute(declaration.c_str()).set_value(std::string(ns).c_str());
  }
  return e;
}

void setAttributeNs(pugi::xml_node element, std::string_view ns, std::string_view local,
                    std::string_view value, std::string_view preferredPrefix) {
  // A copy is needed because a string_view need not end in a NUL, and pugixml takes C strings.
  std::string v(value);
  // An existing attribute whose prefix resolves to ns with the same local name is overwritten,
  // whatever its prefix, rather than duplicated.
  for (auto a : element.attributes()) {
    auto [p, l] = splitName(a.name());
    if (p.empty() || p == "xmlns" || l != local) continue;
    std::string_view ans;
    if (resolvePrefix(element, p, ans) && ans == ns) {
      a.set_value(v.c_str());
      return;
    }
  }
  std::string declaration;
  std::string prefix = prefixFor(element, ns, preferredPrefix, true, &declaration);
  if (!declaration.empty()) {
    element.append_attribute(declaration.c_str()).set_value(std::string(ns).c_str());
  }
  element.append_attribute(qualified(prefix, local).c_str()).set_value(v.c_str());
}

// Looks the attribute up by its exact written name, with no namespace resolution.
void setPlainAttribute(pugi::xml_node element, const char* name, std::string_view value) {
  std::string v(value);
  auto a = element.attribute(name);
  if (!a) a = element.append_attribute(name);
  a.set_value(v.c_str());
}

namespace {

bool declaresNamespaces(pugi::xml_node element) {
  std::string_view prefix;
  for (auto a = element.first_attribute(); a; a = a.next_attribute()) {
    if (declaredPrefix(a.name(), prefix)) return true;
  }
  return false;
}

}  // namespace

// Both prefixes are found once, at `at`. A has*Prefix_ flag is true only when a binding already
// exists there, meaning no declaration would be needed. The attribute lookup excludes the default
// namespace.
NamesIn::NamesIn(pugi::xml_node at, std::string_view ns) : at_(at), ns_(ns) {
  std::string declaration;
  elementPrefix_ = prefixFor(at, ns, "p", false, &declaration);
  hasElementPrefix_ = declaration.empty();
  declaration.clear();
  attributePrefix_ = prefixFor(at, ns, "p", true, &declaration);
  hasAttributePrefix_ = declaration.empty();
}

// Every element from node up to at_, but not at_ itself, must declare nothing, since any of them
// could rebind the cached prefix. A node that is not under at_ reaches null and fails.
bool NamesIn::sameScope(pugi::xml_node node) const {
  for (auto n = node; n != at_; n = n.parent()) {
    if (!n || declaresNamespaces(n)) return false;
  }
  return true;
}

bool NamesIn::isElement(pugi::xml_node node, std::string_view local) const {
  if (node.type() != pugi::node_element) return false;
  auto [prefix, name] = splitName(node.name());
  if (name != local) return false;
  // The cached prefix settles the match without an ancestor search; otherwise the name is resolved
  // in full.
  if (hasElementPrefix_ && prefix == elementPrefix_ && sameScope(node)) return true;
  return namespaceOf(node) == ns_;
}

pugi::xml_node NamesIn::childElement(pugi::xml_node parent, std::string_view local) const {
  for (auto c = parent.first_child(); c; c = c.next_sibling()) {
    if (isElement(c, local)) return c;
  }
  return {};
}

pugi::xml_node NamesIn::insertElement(pugi::xml_node parent, pugi::xml_node before,
                                      std::string_view local,
                                      std::string_view preferredPrefix) const {
  // Falls back to the general insert, which may add a declaration, when no prefix was cached or
  // the parent's scope differs from at_.
  if (!hasElementPrefix_ || !sameScope(parent)) {
    return qarvo::insertElement(parent, before, ns_, local, preferredPrefix);
  }
  const char* name = qualifiedName(elementPrefix_, local);
  return before ? parent.insert_child_before(name, before) : parent.append_child(name);
}

void NamesIn::setAttribute(pugi::xml_node element, std::string_view local, std::string_view value,
                           std::string_view preferredPrefix) const {
  if (!hasAttributePrefix_ || !sameScope(element)) {
    setAttributeNs(element, ns_, local, value, preferredPrefix);
    return;
  }
  std::string v(value);
  for (auto a : element.attributes()) {
    auto [p, l] = splitName(a.name());
    if (p.empty() || p == "xmlns" || l != local) continue;
    std::string_view ans;
    // The cached prefix is trusted because sameScope held; any other prefix is resolved.
    if (p == attributePrefix_ || (resolvePrefix(element, p, ans) && ans == ns_)) {
      a.set_value(v.c_str());
      return;
    }
  }
  element.append_attribute(qualifiedName(attributePrefix_, local)).set_value(v.c_str());
}

// The pointer is valid only until the next call on this object, so it is passed straight to
// pugixml.
const char* NamesIn::qualifiedName(std::string_view prefix, std::string_view local) const {
  // One buffer for every name made here: a run's many names need no allocation each.
  name_.assign(prefix);
  if (!prefix.empty()) name_ += ':';
  name_ += local;
  return name_.c_str();
}

// Concatenates text and CDATA of all descendants in document order, skipping comments and
// processing instructions. <a>x<b>y</b>z</a> gives "xyz". A node with no children gives "", even
// when it is a text node.
std::string textContent(pugi::xml_node node) {
  // The common case, one text child, needs no walk.
  auto first = node.first_child();
  if (!first) return {};
  if (!first.next_sibling() &&
      (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
    return first.value();
  }
  std::string out;
  std::vector<pugi::xml_node> todo{node};
  while (!todo.empty()) {
    auto n = todo.back();
    todo.pop_back();
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    // Children pushed last first, so they come off the stack in document order.
    for (auto c = n.last_child(); c; c = c.previous_sibling()) todo.push_back(c);
  }
  return out;
}

void setTextContent(pugi::xml_node node, std::string_view text) {
  // The common case, one text child, keeps that child: a part's every text is set, and a new
  // node each time would leave the old ones' room unused in the document.
  auto first = node.first_child();
  // The fast path covers only a single plain-text child and nonempty text. A lone CDATA child is
  // replaced by plain text.
  if (first && !first.next_sibling() && first.type() == pugi::node_pcdata && !text.empty()) {
    first.set_value(text.data(), text.size());
    return;
  }
  while (node.first_child()) node.remove_child(node.first_child());
  if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
}

void setXmlSpacePreserve(pugi::xml_node element) {
  // The prefix "xml" is bound without a declaration, so the plain written name is enough.
  setPlainAttribute(element, "xml:space", "preserve");
}

}  // namespace qarvo
