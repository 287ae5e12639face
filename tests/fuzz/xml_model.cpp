/*
 * Reads a part's bytes into an in-memory tree with Expat. readXml creates a namespace-aware parser
 * and attaches a Build record as its user data. The callbacks then add element, text, comment and
 * instruction nodes under whichever element is on top of the Build's open stack. That stack starts
 * with the document node, each start tag pushes its new element and each end tag pops it, so
 * nesting in the tree follows nesting in the text. The start handler stops the parse once nesting
 * passes maxDepth, and readXml then reports "too deep" in place of the parser's own message.
 */
#include "xml_model.h"

#include <expat.h>

namespace qarvo::fuzz {

namespace {

// Parse state the callbacks share through Expat's user data: open holds the document node and then
// each element still open, innermost last; tooDeep tells readXml that the stop came from the depth
// limit.
struct Build {
  XML_Parser parser;
  std::vector<XmlNode*> open;
  int maxDepth;
  bool tooDeep = false;
};

// In namespace mode Expat passes "namespace, separator, local" for a name in a namespace and the
// bare local name otherwise, which leaves ns empty; e.g. "urn:x" + kNameSeparator + "c" gives ns
// "urn:x" and local "c".
void splitName(const char* expanded, std::string& ns, std::string& local) {
  std::string_view n(expanded);
  auto sep = n.find(kNameSeparator);
  if (sep == std::string_view::npos) {
    ns.clear();
    local = n;
  } else {
    ns = n.substr(0, sep);
    local = n.substr(sep + 1);
  }
}

XmlNode& append(Build& b, XmlNode node) {
  auto& children = b.open.back()->children;
  children.push_back(std::move(node));
  return children.back();
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& b = *static_cast<Build*>(data);
  // open counts the document node too, so with maxDepth 400 this fires when 400 elements are
  // already open and a 401st starts; XML_FALSE makes the stop final, so XML_Parse returns failure.
  if (static_cast<int>(b.open.size()) > b.maxDepth) {
    b.tooDeep = true;
    XML_StopParser(b.parser, XML_FALSE);
    return;
  }
  XmlNode node;
  node.kind = XmlNode::Kind::Element;
  splitName(name, node.ns, node.local);
  for (int i = 0; atts[i]; i += 2) node.attributes[atts[i]] = atts[i + 1];
  // The element's address stays fixed while it is open: only its own children grow.
  b.open.push_back(&append(b, std::move(node)));
}

void XMLCALL onEnd(void* data, const XML_Char*) { static_cast<Build*>(data)->open.pop_back(); }

// Expat can hand one run of character data over in several calls, so each piece extends a trailing
// text node; an element, comment or instruction in between makes the next piece start a new node.
void XMLCALL onText(void* data, const XML_Char* s, int len) {
  auto& b = *static_cast<Build*>(data);
  auto& children = b.open.back()->children;
  if (children.empty() || children.back().kind != XmlNode::Kind::Text) {
    XmlNode text;
    text.kind = XmlNode::Kind::Text;
    children.push_back(std::move(text));
  }
  children.back().text.append(s, static_cast<std::size_t>(len));
}

void XMLCALL onComment(void* data, const XML_Char* s) {
  XmlNode node;
  node.kind = XmlNode::Kind::Comment;
  node.text = s;
  append(*static_cast<Build*>(data), std::move(node));
}

// Target and data are joined by one space, so "<?t a=1?>" is stored as "t a=1".
void XMLCALL onInstruction(void* data, const XML_Char* target, const XML_Char* s) {
  XmlNode node;
  node.kind = XmlNode::Kind::Instruction;
  node.text = std::string(target) + " " + s;
  append(*static_cast<Build*>(data), std::move(node));
}

// Pre-order recursion yields text in document order and skips comments and instructions.
void collectText(const XmlNode& n, std::string& out) {
  if (n.kind == XmlNode::Kind::Text) out += n.text;
  for (const auto& c : n.children) collectText(c, out);
}

}  // namespace

std::string XmlNode::allText() const {
  std::string out;
  collectText(*this, out);
  return out;
}

// Builds the same key that Expat's expansion puts in attributes, so lookups match; unprefixed
// attributes have no namespace and are keyed by the bare local name.
std::string attributeName(std::string_view space, std::string_view local) {
  if (space.empty()) return std::string(local);
  return std::string(space) + kNameSeparator + std::string(local);
}

std::optional<XmlNode> readXml(std::string_view text, std::string& fault, int maxDepth) {
  XmlNode document;
  document.kind = XmlNode::Kind::Document;
  // The encoding passed here overrides any encoding the part declares.
  XML_Parser parser = XML_ParserCreateNS("UTF-8", kNameSeparator);
  Build b{parser, {&document}, maxDepth};
  XML_SetUserData(parser, &b);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onText);
  XML_SetCommentHandler(parser, onComment);
  XML_SetProcessingInstructionHandler(parser, onInstruction);
  // One call with isFinal true, so markup left unfinished at the end of the text is an error.
  bool ok =
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  // Checked first because the stop also makes XML_Parse fail, and the parser's error message would
  // otherwise hide the depth cause.
  if (b.tooDeep) {
    fault = "too deep";
  } else if (!ok) {
    fault = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
            std::to_string(XML_GetCurrentLineNumber(parser)) + " column " +
            std::to_string(XML_GetCurrentColumnNumber(parser));
  }
  // The error text and position are read before the parser is freed; the tree itself owns no
  // parser data.
  XML_ParserFree(parser);
  if (b.tooDeep || !ok) return std::nullopt;
  return document;
}

}  // namespace qarvo::fuzz
