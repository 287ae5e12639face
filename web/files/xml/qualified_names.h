// The shapes of names that namespace processing admits, beyond the XML names the parser has
// already checked: where a colon may stand in a start tag's names and in the document type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace qarvo {

// Which characters beyond ASCII may begin a name, as the parser itself decides (so that no table
// of ours can drift from its own): asked of it once per character a part puts after a colon.
class NameStartCharacters {
 public:
  // `character`: one UTF-8 character of two to four bytes, a name character.
  bool startsName(std::string_view character);

 private:
  std::unordered_map<std::uint32_t, bool> known_;
};

// A start tag's element or attribute name, given that it is an XML name: no colon, or one that is
// neither first nor last and is followed by a character that may begin a name.
bool isTagQualifiedName(std::string_view name, std::size_t firstColon,
                        NameStartCharacters& beyondAscii);
// A name in a declaration where the parser's namespace mode takes a prefixed name: a colon
// neither first nor last, and no second one (the part after it may begin with any name character).
bool isDeclaredQualifiedName(std::string_view name);

}  // namespace qarvo
