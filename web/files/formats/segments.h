// Converts the texts of one paragraph, group of runs or cell: for KarenKBC all in one call so
// that key pairs and the medial move work across them, for every other converter one by one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qarvo {

std::vector<std::string> convertSegments(const std::vector<std::string>& texts,
                                         std::string_view id);

bool startsWithByteOrderMark(std::string_view bytes);
// Bytes read from an entry as text: a leading byte-order mark dropped, malformed sequences
// replaced by U+FFFD, and an ASCII-compatible encoding label on ASCII bytes renamed UTF-8.
std::string entryText(std::string bytes);
// Whether entryText gives these bytes back as they are.
bool isPlainEntryText(std::string_view bytes);

}  // namespace qarvo
