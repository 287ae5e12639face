// The writing side of a streamed part: the source's bytes copied up to each change, new markup
// escaped so that a reader gets back exactly what was meant (nothing it would normalise, nothing
// XML cannot hold), and changes that are decided only after later markup has been written.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/xml/same_bytes.h"
#include "files/xml/xml_stream.h"

namespace qarvo {

// Where a part's output goes as it is settled, when it is not kept whole.
class XmlSink {
 public:
  // Output that is final, in order; `sourceRead` is how far the source has been read then. A
  // refusal stops the part (the output keeps it).
  virtual FileStatus write(std::string_view settled, std::size_t sourceRead) = 0;

 protected:
  // Never owned through this type.
  ~XmlSink() = default;
};

class XmlOutput {
 public:
  // About how much a converted part grows beyond its source; the text is reserved once for it.
  static constexpr std::size_t kGrowthDivisor = 4;
  // With a sink, settled output is handed on once this much has gathered: enough to keep the
  // sink's calls few, little enough to stay in the cache.
  static constexpr std::size_t kSinkBytes = 256 * 1024;

  // How much room the output takes at once: about the whole source, or only what is written
  // (an output that keeps a small piece of the source at a time).
  enum class Room { Whole, AsWritten };
  explicit XmlOutput(std::string_view source, Room room = Room::Whole);
  // The output goes to `sink` as it is settled: no position before the last settle may be
  // patched after it.
  XmlOutput(std::string_view source, XmlSink& sink);
  // Copies the source bytes not yet written or skipped, up to sourcePos.
  void copyTo(std::size_t sourcePos);
  // Drops the source bytes up to sourcePos; what replaces them is written with text().
  void skipTo(std::size_t sourcePos);
  std::string& text() { return out_; }
  std::size_t position() const { return handedOn_ + out_.size(); }
  // The source being written.
  std::string_view source() const { return source_; }
  // Replaces `length` written bytes at `at` by `with` once settled. Patches at one position are
  // applied in the order made, insertions (length 0) before a replacement. A replacement by the
  // very bytes it replaces is dropped.
  void patch(std::size_t at, std::size_t length, std::string_view with);
  // The same, the replacement written by the caller: it is what the caller appends to the answer
  // before the next patch is made or the output settles.
  std::string& patchText(std::size_t at, std::size_t length);
  // Applies the patches made so far: what is written up to here is final.
  void settle();
  // What was written so far, every patch applied; the output goes on empty.
  std::string take();
  // The whole output: the rest of the source copied, every patch applied. With a sink, the rest
  // goes to the sink and the answer is empty. Refused once the output was.
  FileResult<std::string> finish();

  // The output is refused once it grows past kMaxConvertedBytes or its sink refuses it, or when
  // what writes it refuses it; the first refusal is kept, and nothing more is copied or handed on.
  void refuse(FileError refusal);
  const FileError* refusal() const { return refusal_ ? &*refusal_ : nullptr; }

 private:
  // Replacements are kept one after another in patchText_, in the order made, so that patching
  // a part of many runs allocates nothing per patch.
  struct Patch {
    std::size_t at, length;
    std::size_t from, size;  // the replacement in patchText_
    std::size_t order;
  };
  void handOn();
  bool withinBound();
  std::string_view source_;
  std::size_t pending_ = 0;
  std::string out_;
  XmlSink* sink_ = nullptr;
  std::size_t handedOn_ = 0;  // output bytes already given to the sink
  std::vector<Patch> patches_;
  std::string patchText_;
  std::string tail_;  // settle's scratch, kept for its room
  std::optional<FileError> refusal_;
};

void appendEscapedText(std::string& out, std::string_view text);
void appendEscapedAttribute(std::string& out, std::string_view value);

// An attribute set on a start tag that is written anew: one of the same expanded name is
// replaced where it stands, otherwise it is added after the others under a prefix bound to its
// namespace (declared on the tag when none is).
struct AttributeSetting {
  std::string_view ns;  // "" for an attribute in no namespace
  std::string_view local;
  std::string_view value;
};

// The start tag of `element`, with the settings applied, in the scope at that element.
// selfClosing: whether the tag closes the element itself (only if the source's did).
std::string startTag(const XmlElement& element, std::span<const AttributeSetting> settings,
                     const NamespaceScope& scope, std::string_view preferredPrefix,
                     bool selfClosing);

// A new element in ns, named under a prefix valid where it is written: `inherited`, a prefix an
// enclosing new element declared for ns (or ""), else one in scope, else one declared on it.
struct NewElement {
  std::string name;         // qualified
  std::string declaration;  // written in its start tag: ` xmlns:p="…"`, or ""
  std::string boundPrefix;  // a prefix bound to ns inside it, or ""
  std::string_view ns;
};
NewElement newElement(const NamespaceScope& scope, std::string_view inherited, std::string_view ns,
                      std::string_view local, std::string_view preferredPrefix);
// Its start tag; attributes in its namespace get a prefix bound to it, declared here if need be.
std::string openTag(NewElement& element, const NamespaceScope& scope,
                    std::span<const AttributeSetting> attributes, std::string_view preferredPrefix,
                    bool selfClosing);
// Markup that depends only on the declarations in scope, made again only when they change.
class ScopedMarkup {
 public:
  template <class Make>
  const std::string& get(const NamespaceScope& scope, Make&& make) {
    if (!made_ || generation_ != scope.generation()) {
      markup_ = make();
      generation_ = scope.generation();
      made_ = true;
    }
    return markup_;
  }

 private:
  std::string markup_;
  std::uint64_t generation_ = 0;
  bool made_ = false;
};

// Markup made from one start tag of the source, made again only for a tag of other bytes or when
// the declarations in scope change: nothing else goes into what a tag is rewritten to.
template <class Markup = std::string>
class TagMarkup {
 public:
  template <class Make>
  const Markup& get(std::string_view tag, const NamespaceScope& scope, Make&& make) {
    if (!made_ || generation_ != scope.generation() || !sameBytes(tag, tag_)) {
      markup_ = make();
      tag_.assign(tag);
      generation_ = scope.generation();
      made_ = true;
    }
    return markup_;
  }

 private:
  std::string tag_;
  Markup markup_;
  std::uint64_t generation_ = 0;
  bool made_ = false;
};

inline std::string closeTag(std::string_view qualifiedName) {
  return "</" + std::string(qualifiedName) + ">";
}

}  // namespace qarvo
