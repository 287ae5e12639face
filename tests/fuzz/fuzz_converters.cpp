// Every converter on arbitrary input: the first byte says whether the rest is UTF-8 bytes or
// little-endian 32-bit code points (any value, surrogates and values past U+10FFFF included) and
// where the KarenKBC segments are cut. Each conversion runs once and is checked against what
// can be known apart from it: a rule-list converter gives what its rows give applied one by one
// (each row compiled alone, so no merged pass or shared skip can hide a difference); scalar
// values stay scalar values; no converter grows a text past a fixed bound; and the KarenKBC
// segments join to the conversion of the joined text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/karen_kbc.h"
#include "engine/rules.h"
#include "engine/tables/tables.h"
#include "engine/utf.h"
#include "fuzz_input.h"

namespace {

using namespace qarvo;
using fuzz::require;

// No row of any table inserts more than a few characters per character it reads; a converter
// that grows a text further has run away.
constexpr std::size_t kGrowth = 8;
constexpr std::size_t kSlack = 64;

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

// The converters that are one rule list, with each row compiled as a list of its own.
const std::map<std::string_view, std::vector<CompiledRules>>& rowByRow() {
  static const auto kLists = [] {
    const std::pair<std::string_view, Table> tables[] = {
        {"knu", Table::knuRules},
        {"newkaren", Table::newKarenRules},
        {"sawkanyaw", Table::sawKanyawRules},
        {"sawcfcr", Table::sawcfcrRules},
        {"ydn", Table::ydnRules},
        {"kbts", Table::kbtsRules},
        {"sawmu", Table::sawmuRules},
        {"sbo", Table::sboRules},
        {"zwekabin", Table::zwekabinRules},
        {"zawgyi", Table::zawgyiRules},
    };
    std::map<std::string_view, std::vector<CompiledRules>> out;
    for (const auto& [id, table] : tables) {
      for (const Rule& row : tableRules(table)) {
        out[id].push_back(*compileRules(RuleList(&row, 1), tableName(table)));
      }
    }
    return out;
  }();
  return kLists;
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
  }
  const bool scalarInput = allScalarValues(text);
  // The page hands texts over as UTF-16: scalar values come back from it as they went in.
  if (scalarInput) {
    require(fromUtf16(toUtf16(text)) == text, "a text does not survive UTF-16");
  }
  int referenceTurn = (mode >> 1) % static_cast<int>(rowByRow().size());

  for (const ConverterEntry& entry : converterRegistry()) {
    const std::string id(entry.id);
    std::u32string once = *convertText(text, entry.id);
    if (scalarInput) {
      require(allScalarValues(once), id + ": output holds a value that is not a scalar value");
    }
    require(once.size() <= kGrowth * text.size() + kSlack, id + ": " + std::to_string(text.size()) +
                                                               " characters grew to " +
                                                               std::to_string(once.size()));
    // One rule-list converter per input is checked row by row: the rows cost far more than
    // the merged list.
    auto rows = rowByRow().find(entry.id);
    if (rows == rowByRow().end() || referenceTurn-- != 0) continue;
    std::u32string reference = text;
    for (const CompiledRules& row : rows->second)
      reference = *applyRules(row, std::move(reference));
    require(once == reference, id + ": the list differs from its rows applied one by one");
  }

  std::vector<std::u32string> segments = segmentsOf(text, mode);
  std::vector<std::u32string> converted = convertKarenKbcSegments(segments);
  require(converted.size() == segments.size(), "karenkbc: one output per segment");
  std::u32string joined;
  for (const auto& s : converted) joined += s;
  require(joined == *convertKarenKbc(text),
          "karenkbc: the converted segments do not join to the conversion of the joined text");
  return 0;
}
