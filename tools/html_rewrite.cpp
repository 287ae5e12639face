#include "html_rewrite.h"

#include <cctype>

namespace qarvo::tools {

namespace {

char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lower(s[at + i]) != prefix[i]) return false;
  }
  return true;
}

size_t findNoCase(std::string_view s, size_t from, std::string_view needle) {
  for (size_t at = from; at + needle.size() <= s.size(); ++at) {
    if (startsWithNoCase(s, at, needle)) return at;
  }
  return std::string_view::npos;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

struct StartTag {
  std::string name;  // lower case
  size_t nameEnd;    // just after the name
  size_t end;        // just after the closing ">"
  bool hasSource = false;
  // The whole nonce attribute, name to the end of its value, when the tag has one.
  size_t nonceBegin = std::string_view::npos, nonceEnd = std::string_view::npos;
};

// The start tag at `at` ("<" then a letter), attribute values quoted or not.
StartTag readStartTag(std::string_view s, size_t at) {
  StartTag tag;
  size_t i = at + 1;
  while (i < s.size() && !isSpace(s[i]) && s[i] != '>' && s[i] != '/') tag.name += lower(s[i++]);
  tag.nameEnd = i;
  while (i < s.size() && s[i] != '>') {
    if (isSpace(s[i]) || s[i] == '/') {
      ++i;
      continue;
    }
    const size_t attributeBegin = i;
    std::string attribute;
    while (i < s.size() && !isSpace(s[i]) && s[i] != '>' && s[i] != '=' && s[i] != '/') {
      attribute += lower(s[i++]);
    }
    if (attribute == "src") tag.hasSource = true;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && isSpace(s[i])) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        size_t close = s.find(s[i], i + 1);
        i = close == std::string_view::npos ? s.size() : close + 1;
      } else {
        while (i < s.size() && !isSpace(s[i]) && s[i] != '>') ++i;
      }
    }
    if (attribute == "nonce" && tag.nonceBegin == std::string_view::npos) {
      tag.nonceBegin = attributeBegin;
      tag.nonceEnd = i;
    }
  }
  tag.end = i < s.size() ? i + 1 : s.size();
  return tag;
}

}  // namespace

RewrittenPage rewritePage(std::string_view s, std::string_view placeholder) {
  RewrittenPage page;
  page.html.reserve(s.size() + 64);
  size_t copied = 0;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '<') {
      ++i;
      continue;
    }
    if (s.compare(i, 4, "<!--") == 0) {
      size_t close = s.find("-->", i + 4);
      i = close == std::string_view::npos ? s.size() : close + 3;
      continue;
    }
    if (i + 1 >= s.size() || !std::isalpha(static_cast<unsigned char>(s[i + 1]))) {
      ++i;
      continue;
    }
    StartTag tag = readStartTag(s, i);
    // Raw-text elements: nothing inside them is markup until their end tag.
    bool raw = tag.name == "script" || tag.name == "style" || tag.name == "textarea" ||
               tag.name == "title";
    if (!raw) {
      i = tag.end;
      continue;
    }
    size_t close = findNoCase(s, tag.end, "</" + tag.name);
    size_t contentEnd = close == std::string_view::npos ? s.size() : close;
    if (tag.name == "style") {
      // One nonce per element: a nonce the page already carries (its own placeholder, say) is
      // replaced, never doubled, since each one would become a source of its own in the policy.
      const bool has = tag.nonceBegin != std::string_view::npos;
      const size_t at = has ? tag.nonceBegin : tag.nameEnd;
      page.html.append(s.substr(copied, at - copied));
      page.html.append(has ? "" : " ").append("nonce=\"").append(placeholder).append("\"");
      copied = has ? tag.nonceEnd : tag.nameEnd;
    } else if (tag.name == "script" && !tag.hasSource) {
      page.inlineScripts.emplace_back(s.substr(tag.end, contentEnd - tag.end));
    }
    i = contentEnd;
  }
  page.html.append(s.substr(copied));
  return page;
}

}  // namespace qarvo::tools
