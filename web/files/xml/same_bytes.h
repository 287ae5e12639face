// Equality of two short byte strings, eight bytes at a time. The WebAssembly build's memcmp goes
// byte by byte, and names, namespaces and tags are compared for every element of a part.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qarvo {

inline bool sameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  std::size_t n = a.size();
  for (; n >= 8; n -= 8, p += 8, q += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    if (x != y) return false;
  }
  for (; n > 0; --n) {
    if (*p++ != *q++) return false;
  }
  return true;
}

}  // namespace qarvo
