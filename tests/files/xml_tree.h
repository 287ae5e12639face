// Converted parts read back for assertions: a strict namespace-aware parse (Expat, as any
// conforming reader would), and a small tree of the part for looking things up.
#pragma once

#include <expat.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo::test {

struct XmlNode {
  std::string name;                                             // as written, prefix included
  std::string local;                                            // without the prefix
  std::vector<std::pair<std::string, std::string>> attributes;  // declarations included, in order
  struct Content {
    std::string text;
    std::unique_ptr<XmlNode> element;  // or text when null
  };
  std::vector<Content> content;

  const XmlNode* child(std::string_view localName) const {
    for (const auto& c : content) {
      if (c.element && c.element->local == localName) return c.element.get();
    }
    return nullptr;
  }
  std::vector<const XmlNode*> children(std::string_view localName) const {
    std::vector<const XmlNode*> out;
    for (const auto& c : content) {
      if (c.element && c.element->local == localName) out.push_back(c.element.get());
    }
    return out;
  }
  const std::string* attribute(std::string_view qualified) const {
    for (const auto& [n, v] : attributes) {
      if (n == qualified) return &v;
    }
    return nullptr;
  }
  std::string attr(std::string_view qualified) const {
    const std::string* v = attribute(qualified);
    return v ? *v : std::string();
  }
  // The character data directly inside.
  std::string text() const {
    std::string out;
    for (const auto& c : content) {
      if (!c.element) out += c.text;
    }
    return out;
  }
  // Every element below (and this one) with that local name, in document order.
  std::vector<const XmlNode*> all(std::string_view localName) const {
    std::vector<const XmlNode*> out;
    collect(localName, out);
    return out;
  }

 private:
  void collect(std::string_view localName, std::vector<const XmlNode*>& out) const {
    if (local == localName) out.push_back(this);
    for (const auto& c : content) {
      if (c.element) c.element->collect(localName, out);
    }
  }
};

// Whether a strict conforming parser takes the text as XML 1.0 with namespaces.
inline bool wellFormed(const std::string& xml) {
  XML_Parser p = XML_ParserCreateNS(nullptr, '\n');
  bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

// The part as a tree; a part that is not well-formed fails the test and gives nothing.
inline std::unique_ptr<XmlNode> readTree(const std::string& xml) {
  if (!wellFormed(xml)) {
    ADD_FAILURE() << "not well-formed XML: " << xml.substr(0, 2000);
    return nullptr;
  }
  struct Build {
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode*> open;
  } b;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &b);
  XML_SetElementHandler(
      p,
      [](void* d, const XML_Char* name, const XML_Char** atts) {
        auto& s = *static_cast<Build*>(d);
        auto node = std::make_unique<XmlNode>();
        node->name = name;
        auto colon = node->name.find(':');
        node->local = colon == std::string::npos ? node->name : node->name.substr(colon + 1);
        for (int i = 0; atts[i]; i += 2) node->attributes.emplace_back(atts[i], atts[i + 1]);
        XmlNode* raw = node.get();
        if (s.open.empty()) {
          s.root = std::move(node);
        } else {
          s.open.back()->content.push_back({"", std::move(node)});
        }
        s.open.push_back(raw);
      },
      [](void* d, const XML_Char*) { static_cast<Build*>(d)->open.pop_back(); });
  XML_SetCharacterDataHandler(p, [](void* d, const XML_Char* t, int len) {
    auto& s = *static_cast<Build*>(d);
    if (s.open.empty()) return;
    auto& content = s.open.back()->content;
    if (content.empty() || content.back().element) content.push_back({"", nullptr});
    content.back().text.append(t, static_cast<std::size_t>(len));
  });
  XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1);
  XML_ParserFree(p);
  return std::move(b.root);
}

inline void printNode(const XmlNode& n, std::string& out) {
  auto escape = [&](std::string_view s) {
    for (char c : s) {
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else if (c == '"')
        out += "&quot;";
      else if (c == '\r')
        out += "&#13;";
      else
        out += c;
    }
  };
  out += '<' + n.name;
  for (const auto& [name, value] : n.attributes) {
    out += ' ' + name + "=\"";
    escape(value);
    out += '"';
  }
  if (n.content.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const auto& c : n.content) {
    if (c.element) {
      printNode(*c.element, out);
    } else {
      escape(c.text);
    }
  }
  out += "</" + n.name + '>';
}

// A part printed compactly without its declaration, to compare with expected markup.
inline std::string canonical(const std::string& xml) {
  auto tree = readTree(xml);
  if (!tree) return "(not well-formed)";
  std::string out;
  printNode(*tree, out);
  return out;
}

// The texts of every element with that local name, in document order.
// The character data directly inside every element of that local name, in document order. Read
// as a stream, without a tree, so that parts nested to any depth can be checked.
inline std::vector<std::string> textsOf(const std::string& xml, std::string_view localName) {
  if (!wellFormed(xml)) {
    ADD_FAILURE() << "not well-formed XML: " << xml.substr(0, 2000);
    return {};
  }
  struct Collect {
    std::string_view local;
    std::vector<std::string> out;
    std::vector<int> open;  // per open element: its text's index in out, or -1
  } c{localName, {}, {}};
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &c);
  XML_SetElementHandler(
      p,
      [](void* d, const XML_Char* name, const XML_Char**) {
        auto& s = *static_cast<Collect*>(d);
        std::string_view n(name);
        auto colon = n.find(':');
        if (colon != std::string_view::npos) n = n.substr(colon + 1);
        if (n == s.local) {
          s.open.push_back(static_cast<int>(s.out.size()));
          s.out.emplace_back();
        } else {
          s.open.push_back(-1);
        }
      },
      [](void* d, const XML_Char*) { static_cast<Collect*>(d)->open.pop_back(); });
  XML_SetCharacterDataHandler(p, [](void* d, const XML_Char* t, int len) {
    auto& s = *static_cast<Collect*>(d);
    if (!s.open.empty() && s.open.back() >= 0) {
      s.out[static_cast<std::size_t>(s.open.back())].append(t, static_cast<std::size_t>(len));
    }
  });
  XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1);
  XML_ParserFree(p);
  return std::move(c.out);
}

}  // namespace qarvo::test
