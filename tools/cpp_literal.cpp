#include "cpp_literal.h"

namespace qarvo::tools {

std::string cppLiteral(std::string_view bytes, size_t lineWidth) {
  std::string out = "\"";
  size_t line = 0;
  for (unsigned char c : bytes) {
    // Octal escapes always take three digits, so a digit after one is never read into it.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += char(c);
      ++line;
    } else {
      out += '\\';
      out += char('0' + (c >> 6));
      out += char('0' + ((c >> 3) & 7));
      out += char('0' + (c & 7));
      line += 4;
    }
    if (line >= lineWidth) {
      out += "\"\n    \"";
      line = 0;
    }
  }
  return out + "\"";
}

}  // namespace qarvo::tools
