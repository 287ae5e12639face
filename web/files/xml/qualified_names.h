// The shapes of names that namespace processing admits, beyond the XML names the parser has
// already checked: where a colon may stand in a start tag's names and in the document type.
#pragma once

#include <cstddef>
#include <string_view>

namespace qarvo {

// A start tag's element or attribute name, given that it is an XML name: no colon, or one that is
// neither first nor last and is followed by a character that may begin a name.
bool isTagQualifiedName(std::string_view name, std::size_t firstColon);
// A name in a declaration where the parser's namespace mode takes a prefixed name: a colon
// neither first nor last, and no second one (the part after it may begin with any name character).
bool isDeclaredQualifiedName(std::string_view name);

}  // namespace qarvo
