// Packages saved in the Strict conformance class name their vocabularies under other namespaces:
// nothing in them would be found, so they are refused rather than handed back unconverted (with
// their format's message in the table of formats).
#pragma once

#include <string_view>

namespace qarvo {

// The Strict vocabularies all live under this root; no Transitional part uses it.
inline constexpr std::string_view STRICT_NS_ROOT = "http://purl.oclc.org/ooxml/";

inline bool isStrictNamespace(std::string_view ns) { return ns.starts_with(STRICT_NS_ROOT); }

}  // namespace qarvo
