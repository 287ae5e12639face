// Packages saved in the Strict conformance class name their vocabularies under other namespaces:
// nothing in them would be found, so they are refused rather than handed back unconverted (with
// their format's message in the table of formats).
#pragma once

#include <string_view>

#include "files/formats/file_formats.h"
#include "files/xml/xml_output.h"

namespace qarvo {

// The Strict vocabularies all live under this root; no Transitional part uses it.
inline constexpr std::string_view kStrictNsRoot = "http://purl.oclc.org/ooxml/";

inline bool isStrictNamespace(std::string_view ns) { return ns.starts_with(kStrictNsRoot); }

// A part's root element decides: a Strict root refuses the part being written, and with it the
// whole file, with its format's message.
inline void refuseStrictRoot(std::string_view rootNamespace, FormatKind kind, XmlOutput& out) {
  if (isStrictNamespace(rootNamespace)) out.refuse(FileError{fileFormat(kind).strict});
}

}  // namespace qarvo
