// The value of one hexadecimal digit, shared by every reader of escapes (rule patterns and
// templates, workbook text escapes, percent-encoded addresses). Depends on nothing.
#pragma once

namespace qarvo {

// 0-15, or -1 for a character that is not a hexadecimal digit. Takes any character type.
constexpr int hexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  return -1;
}

}  // namespace qarvo
