// Every converter on arbitrary input: the first byte says whether the rest is UTF-8 bytes or
// little-endian 32-bit code points (any value, surrogates and values past U+10FFFF included) and
// where the KarenKBC segments are cut. Each conversion must return well-formed text, the same
// text twice, and the KarenKBC segments must join to the conversion of the joined text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/karen_kbc.h"
#include "engine/utf.h"
#include "fuzz_input.h"

namespace {

using namespace qarvo;
using fuzz::require;

bool allScalarValues(const std::u32string& s) {
  for (char32_t c : s) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return true;
}

std::u32string codePointsOf(const std::uint8_t* data, std::size_t size) {
  std::u32string out;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    out.push_back(char32_t(data[i]) | char32_t(data[i + 1]) << 8 | char32_t(data[i + 2]) << 16 |
                  char32_t(data[i + 3]) << 24);
  }
  return out;
}

// Cut points from a small generator seeded by the input, so that empty segments and segments
// that split a character pair both occur.
std::vector<std::u32string> segmentsOf(const std::u32string& text, std::uint8_t seed) {
  std::vector<std::u32string> segments;
  std::uint32_t state = seed * 2654435761u + 1;
  std::size_t at = 0;
  while (at < text.size()) {
    state = state * 1103515245u + 12345u;
    std::size_t length = (state >> 16) % 5;
    segments.push_back(text.substr(at, length));
    at += length;
  }
  if (seed & 1) segments.emplace_back();
  return segments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  ++data, --size;
  std::u32string text;
  if (mode & 0x80) {
    text = codePointsOf(data, size);
  } else {
    text = fromUtf8(fuzz::asText(data, size));
    require(allScalarValues(text), "fromUtf8 produced a value that is not a scalar value");
  }
  const bool scalarInput = allScalarValues(text);
  const std::string utf8Input = toUtf8(text);
  require(fuzz::wellFormedUtf8(utf8Input), "toUtf8 produced malformed UTF-8");

  for (const ConverterEntry& entry : converterRegistry()) {
    const std::string id(entry.id);
    std::u32string once = convertText(text, entry.id);
    require(convertText(text, entry.id) == once, id + ": two conversions of one text differ");
    if (scalarInput) {
      require(allScalarValues(once), id + ": output holds a value that is not a scalar value");
    }
    std::string utf8 = convertTextUtf8(utf8Input, entry.id);
    require(fuzz::wellFormedUtf8(utf8), id + ": UTF-8 output is malformed");
    require(utf8 == convertTextUtf8(utf8Input, entry.id),
            id + ": two UTF-8 conversions of one text differ");
    if (scalarInput) {
      require(utf8 == toUtf8(once), id + ": the UTF-8 and code-point conversions disagree");
    }
  }

  std::vector<std::u32string> segments = segmentsOf(text, mode);
  std::vector<std::u32string> converted = convertKarenKbcSegments(segments);
  require(converted.size() == segments.size(), "karenkbc: one output per segment");
  std::u32string joined;
  for (const auto& s : converted) joined += s;
  require(joined == convertKarenKbc(text),
          "karenkbc: the converted segments do not join to the conversion of the joined text");
  return 0;
}
