// Percent-decoding of addresses and header fields: "%41" becomes the byte 0x41; a "%" without two
// hexadecimal digits after it stays as it is. The result is bytes; callers decide how to read them.
#pragma once

#include <string>
#include <string_view>

namespace qarvo {

std::string percentDecode(std::string_view text);

}  // namespace qarvo
