// The namespace XML itself binds to the prefix "xml" (xml:space, xml:lang).
#pragma once

#include <string_view>

namespace qarvo {

inline constexpr std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";

}  // namespace qarvo
