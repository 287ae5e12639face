// Copying, patching and escaping for parts written while they are read.
#include "files/xml/xml_output.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "files/xml/converted_size_limit.h"
#include "files/xml/xml_namespaces.h"

namespace qarvo {

XmlOutput::XmlOutput(std::string_view source, Room room) : source_(source) {
  if (room == Room::Whole) out_.reserve(source.size() + source.size() / kGrowthDivisor);
}

XmlOutput::XmlOutput(std::string_view source, XmlSink& sink) : source_(source), sink_(&sink) {
  out_.reserve(2 * kSinkBytes);
}

void XmlOutput::refuse(FileError refusal) {
  if (!refusal_) refusal_ = std::move(refusal);
}

// Checked where the output grows most, so that a part growing past what can be converted stops
// within one paragraph of the limit.
bool XmlOutput::withinBound() {
  if (refusal_) return false;
  if (position() <= kMaxConvertedBytes) return true;
  refuse(FileError{tooLargeConvertedMessage()});
  return false;
}

void XmlOutput::handOn() {
  if (refusal_) return;
  if (auto written = sink_->write(out_, pending_); !written) {
    refuse(std::move(written).failure());
    return;
  }
  handedOn_ += out_.size();
  out_.clear();
}

void XmlOutput::copyTo(std::size_t sourcePos) {
  if (!withinBound()) return;
  if (sourcePos <= pending_) return;
  out_.append(source_.substr(pending_, sourcePos - pending_));
  pending_ = sourcePos;
}

void XmlOutput::skipTo(std::size_t sourcePos) { pending_ = std::max(pending_, sourcePos); }

void XmlOutput::patch(std::size_t at, std::size_t length, std::string_view with) {
  assert(at >= handedOn_ && at - handedOn_ <= out_.size() &&
         length <= out_.size() - (at - handedOn_));
  // Most rewritten twins and tags say what they already said: there is nothing to move for them.
  if (length == with.size() && length > 0 &&
      sameBytes(std::string_view(out_).substr(at - handedOn_, length), with))
    return;
  patchText(at, length).append(with);
}

std::string& XmlOutput::patchText(std::size_t at, std::size_t length) {
  // A patch replaces bytes still held: none handed on to the sink, none not yet written.
  assert(at >= handedOn_ && at - handedOn_ <= out_.size() &&
         length <= out_.size() - (at - handedOn_));
  patches_.push_back({at - handedOn_, length, patchText_.size(), 0, patches_.size()});
  return patchText_;
}

void XmlOutput::settle() {
  if (sink_ && patches_.empty() && out_.size() >= kSinkBytes) handOn();
  if (patches_.empty()) return;
  // Each replacement ends where the next one made begins.
  for (std::size_t i = 0; i < patches_.size(); ++i) {
    std::size_t end = i + 1 < patches_.size() ? patches_[i + 1].from : patchText_.size();
    patches_[i].size = end - patches_[i].from;
  }
  std::sort(patches_.begin(), patches_.end(), [](const Patch& a, const Patch& b) {
    if (a.at != b.at) return a.at < b.at;
    if ((a.length == 0) != (b.length == 0)) return a.length == 0;
    return a.order < b.order;
  });
#ifndef NDEBUG
  // Patches never overlap: each begins at or after the end of the one before.
  for (std::size_t i = 1; i < patches_.size(); ++i) {
    assert(patches_[i].at >= patches_[i - 1].at + patches_[i - 1].length);
  }
#endif
  // Where no patch moves what follows it backwards (converted parts only grow), the output is
  // patched in place from its end, each byte after the first patch moved once; otherwise it is
  // rebuilt from the first patch on.
  std::size_t before = out_.size();
  std::size_t after = before;
  bool growsThroughout = true;
  for (const auto& p : patches_) {
    after = after + p.size - p.length;
    growsThroughout = growsThroughout && after >= before;
  }
  if (growsThroughout) {
    out_.resize(after);
    char* text = out_.data();
    std::size_t end = before, to = after;
    for (auto p = patches_.rbegin(); p != patches_.rend(); ++p) {
      std::size_t kept = end - (p->at + p->length);
      to -= kept;
      std::memmove(text + to, text + p->at + p->length, kept);
      to -= p->size;
      std::memcpy(text + to, patchText_.data() + p->from, p->size);
      end = p->at;
    }
    assert(to == end);
  } else {
    std::size_t from = patches_.front().at;
    tail_.clear();
    std::size_t at = from;
    for (const auto& p : patches_) {
      tail_.append(out_, at, p.at - at);
      tail_.append(patchText_, p.from, p.size);
      at = p.at + p.length;
    }
    tail_.append(out_, at, std::string::npos);
    out_.resize(from);
    out_ += tail_;
  }
  patches_.clear();
  patchText_.clear();
  // Room kept for the next paragraph, not a part's worth held until the part is done.
  if (tail_.capacity() > kSinkBytes) std::string().swap(tail_);
  if (patchText_.capacity() > kSinkBytes) std::string().swap(patchText_);
  if (withinBound() && sink_ && out_.size() >= kSinkBytes) handOn();
}

std::string XmlOutput::take() {
  settle();
  std::string taken = std::move(out_);
  out_.clear();
  return taken;
}

FileResult<std::string> XmlOutput::finish() {
  copyTo(source_.size());
  settle();
  if (sink_ && !out_.empty()) handOn();
  if (refusal_) return *refusal_;
  if (sink_) return std::string();
  return std::move(out_);
}

namespace {

void appendReference(std::string& out, unsigned c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "&#%u;", c);
  out += buf;
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    const char* with = nullptr;
    switch (c) {
      case '&':
        with = "&amp;";
        break;
      case '<':
        with = "&lt;";
        break;
      // Only needed after "]]", but never wrong.
      case '>':
        with = "&gt;";
        break;
      // A raw CR would come back as LF.
      case '\r':
        with = "&#13;";
        break;
      default:
        continue;
    }
    out.append(text.substr(plain, i - plain));
    out += with;
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

void appendEscapedAttribute(std::string& out, std::string_view value) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    switch (c) {
      case '&':
      case '<':
      case '>':
      case '"':
      case '\t':
      case '\n':
      case '\r':
        break;
      default:
        continue;
    }
    out.append(value.substr(plain, i - plain));
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      // Raw whitespace in an attribute value is read back as a space.
      appendReference(out, static_cast<unsigned char>(c));
    }
    plain = i + 1;
  }
  out.append(value.substr(plain));
}

namespace {

void appendAttribute(std::string& out, std::string_view prefix, std::string_view local,
                     std::string_view value) {
  out += ' ';
  if (!prefix.empty()) out.append(prefix).append(1, ':');
  out.append(local).append("=\"");
  appendEscapedAttribute(out, value);
  out += '"';
}

}  // namespace

std::string startTag(const XmlElement& element, std::span<const AttributeSetting> settings,
                     const NamespaceScope& scope, std::string_view preferredPrefix,
                     bool selfClosing) {
  // Tags get a handful of settings at most; which are used is kept in one word.
  [[maybe_unused]] constexpr std::size_t kMaxSettings = 64;
  assert(settings.size() <= kMaxSettings);
  std::uint64_t used = 0;
  std::string out = "<";
  if (!element.name.prefix.empty()) out.append(element.name.prefix).append(1, ':');
  out.append(element.name.local);
  for (const auto& d : element.declarations) {
    appendAttribute(out, d.prefix.empty() ? "" : "xmlns", d.prefix.empty() ? "xmlns" : d.prefix,
                    d.uri);
  }
  for (const auto& a : element.attributes) {
    std::string_view value = a.value;
    for (std::size_t i = 0; i < settings.size(); ++i) {
      if (!(used >> i & 1) && sameBytes(settings[i].local, a.name.local) &&
          sameBytes(settings[i].ns, a.name.ns)) {
        value = settings[i].value;
        used |= std::uint64_t{1} << i;
      }
    }
    appendAttribute(out, a.name.prefix, a.name.local, value);
  }
  std::string declared;
  [[maybe_unused]] std::string_view declaredFor;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (used >> i & 1) continue;
    const auto& s = settings[i];
    std::string_view prefix;
    if (s.ns == XML_NS) {
      prefix = "xml";
    } else if (!s.ns.empty()) {
      if (auto bound = scope.prefixFor(s.ns, preferredPrefix)) {
        prefix = *bound;
      } else {
        if (declared.empty()) {
          declared = scope.unusedPrefix(preferredPrefix);
          declaredFor = s.ns;
          appendAttribute(out, "xmlns", declared, s.ns);
        }
        // One prefix is declared here, for one namespace.
        assert(s.ns == declaredFor);
        prefix = declared;
      }
    }
    appendAttribute(out, prefix, s.local, s.value);
  }
  out += selfClosing ? "/>" : ">";
  return out;
}

namespace {

std::string declarationOf(std::string_view prefix, std::string_view ns) {
  std::string d;
  appendAttribute(d, "xmlns", prefix, ns);
  return d;
}

}  // namespace

NewElement newElement(const NamespaceScope& scope, std::string_view inherited, std::string_view ns,
                      std::string_view local, std::string_view preferredPrefix) {
  NewElement e;
  e.ns = ns;
  std::string prefix;
  if (!inherited.empty()) {
    prefix = inherited;
    e.boundPrefix = inherited;
  } else if (auto bound = scope.elementPrefixFor(ns, preferredPrefix)) {
    prefix = *bound;
    if (!prefix.empty()) e.boundPrefix = prefix;
  } else {
    prefix = scope.unusedPrefix(preferredPrefix);
    e.declaration = declarationOf(prefix, ns);
    e.boundPrefix = prefix;
  }
  e.name = prefix.empty() ? std::string(local) : prefix + ":" + std::string(local);
  return e;
}

std::string openTag(NewElement& element, const NamespaceScope& scope,
                    std::span<const AttributeSetting> attributes, std::string_view preferredPrefix,
                    bool selfClosing) {
  std::string attrs;
  for (const auto& a : attributes) {
    std::string_view prefix;
    // boundPrefix names one namespace: the element's.
    assert(a.ns.empty() || a.ns == element.ns);
    if (!a.ns.empty()) {
      if (element.boundPrefix.empty()) {
        if (auto bound = scope.prefixFor(a.ns, preferredPrefix)) {
          element.boundPrefix = *bound;
        } else {
          element.boundPrefix = scope.unusedPrefix(preferredPrefix);
          element.declaration += declarationOf(element.boundPrefix, a.ns);
        }
      }
      prefix = element.boundPrefix;
    }
    appendAttribute(attrs, prefix, a.local, a.value);
  }
  return "<" + element.name + element.declaration + attrs + (selfClosing ? "/>" : ">");
}

}  // namespace qarvo
