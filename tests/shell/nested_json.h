// JSON text nested as deep as a test asks: built as text, since building it from JSON values
// would copy them, which recurses once per level.
#pragma once

#include <cstddef>
#include <string>

namespace qarvo::test {

// `levels` arrays (or objects with the key "a") inside one another, around a 1.
inline std::string nestedJson(std::size_t levels, bool objects) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += objects ? "{\"a\":" : "[";
  text += "1";
  for (std::size_t i = 0; i < levels; ++i) text += objects ? "}" : "]";
  return text;
}

}  // namespace qarvo::test
