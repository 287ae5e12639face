// What the open dialog of a page's file input filters by, as a plain record: the accepted
// extensions (matched in any case, as the page's own check takes them) and media types, built from
// the input's accept list. No toolkit here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_type.h"

namespace qarvo::platform {

// Any page may write any accept list: only its first entries are taken, and only extensions made
// of plain name characters, so the label stays short and no entry reads as a pattern.
inline constexpr std::size_t kMaxAcceptEntries = 64;
inline constexpr std::size_t kMaxExtensionLength = 32;
inline constexpr std::size_t kMaxMediaTypeLength = 255;  // a type and a subtype of 127 each
inline constexpr std::size_t kMaxLabelEntries = 8;

// The filter for an input whose accept attribute reads `accept` and whose media types the web
// view has already parsed, labelled ".docx, .xlsx, .pptx, .txt" and matching "*.[dD][oO][cC][xX]"
// and so on; nullopt when neither names anything, and the dialog then lists every file, as a
// browser's does for an input without accept.
std::optional<FileType> acceptFilter(std::string_view accept,
                                     const std::vector<std::string>& mediaTypes);

}  // namespace qarvo::platform
