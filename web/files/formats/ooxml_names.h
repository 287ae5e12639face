// Namespace names of the Office Open XML packages this code reads and writes.
#pragma once

#include <string_view>

namespace qarvo {

inline constexpr std::string_view WORDML_NS =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view DRAWINGML_NS =
    "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kSpreadsheetMlNs =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kPackageRelationshipsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";

}  // namespace qarvo
