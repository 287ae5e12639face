/*
 * Decodes percent escapes in one pass and never rescans what it produced, so "%2541" becomes
 * "%41".
 */
#include "text/percent_decoding.h"

#include "engine/hex_digit.h"

namespace qarvo {

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
      // A negative hexDigit result marks a character that is not a hex digit, and the '%' is then
      // copied unchanged.
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace qarvo
