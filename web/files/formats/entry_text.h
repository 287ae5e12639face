// Reading a package entry's bytes as text: a leading byte-order mark dropped, malformed UTF-8
// replaced.
#pragma once

#include <string>
#include <string_view>

namespace qarvo {

bool startsWithByteOrderMark(std::string_view bytes);
// Bytes read from an entry as text: a leading byte-order mark dropped, malformed sequences
// replaced by U+FFFD, and an ASCII-compatible encoding label on ASCII bytes renamed UTF-8.
std::string entryText(std::string bytes);
// Whether entryText gives these bytes back as they are.
bool isPlainEntryText(std::string_view bytes);

}  // namespace qarvo
