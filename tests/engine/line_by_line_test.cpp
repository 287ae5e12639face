// Which converters may convert line by line, and for those that may, that lines converted on
// their own and joined give the whole text's conversion on random texts full of line breaks.
#include "engine/line_by_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion_cases.h"
#include "engine/engine.h"
#include "engine/tables/tables.h"

namespace qarvo {
namespace {

// What the tables allow. A list with a negated class (which takes a line break), a line break
// of its own or an anchor needs the whole text.
struct Expected {
  std::string_view id;
  bool lineByLine;
};
const Expected kExpected[] = {
    {"knu", true},      {"newkaren", true}, {"sawkanyaw", true}, {"sawcfcr", true},
    {"ydn", true},      {"kbts", false},    {"sawmu", true},     {"sbo", true},
    {"zwekabin", true}, {"kp1", false},     {"wininnwa", false}, {"wwinburmese", false},
    {"zawgyi", false},  {"karenkbc", true},
};

TEST(ConvertsLineByLine, AnswersForEveryConverterOfTheRegistry) {
  const auto registry = converterRegistry();
  ASSERT_EQ(registry.size(), std::size(kExpected));
  for (size_t i = 0; i < registry.size(); ++i) {
    ASSERT_EQ(registry[i].id, kExpected[i].id);
    EXPECT_EQ(*convertsLineByLine(registry[i].id), kExpected[i].lineByLine) << registry[i].id;
  }
  EXPECT_EQ(convertsLineByLine("Zawgyi").failure().message, "unknown converter id: \"Zawgyi\"");
  EXPECT_FALSE(convertsLineByLine("").ok());
}

std::vector<std::u32string> linesOf(const std::u32string& text) {
  std::vector<std::u32string> lines(1);
  for (const char32_t c : text) {
    if (c == U'\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// Every character the tables name (their \uXXXX escapes decoded), with line breaks often, also
// several in a row and at the ends, and the characters the pairing and medial steps look for.
std::u32string alphabet() {
  std::u32string chars = U"\n\n\n\n\n\n\r\f ==++\u103C\u103C\U0001F600";
  for (const EmbeddedTable& table : embeddedTables()) {
    const std::string_view t = table.text;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t.compare(i, 2, "\\u") == 0 && i + 6 <= t.size()) {
        chars += static_cast<char32_t>(std::stoul(std::string(t.substr(i + 2, 4)), nullptr, 16));
        i += 5;
      } else if (t[i] > 0x20 && t[i] < 0x7F) {
        chars += static_cast<char32_t>(t[i]);
      }
    }
  }
  return chars;
}

TEST(ConvertsLineByLine, LinesConvertedAloneJoinToTheWholeConversion) {
  const std::u32string chars = alphabet();
  std::mt19937 random(20261216);
  for (const auto& entry : converterRegistry()) {
    if (!*convertsLineByLine(entry.id)) continue;
    for (int round = 0; round < 400; ++round) {
      const std::u32string text = testing::randomText(random, chars, 300);
      std::u32string joined;
      const std::vector<std::u32string> lines = linesOf(text);
      for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) joined += U'\n';
        joined += *convertText(lines[k], entry.id);
      }
      const std::u32string whole = *convertText(text, entry.id);
      ASSERT_EQ(joined, whole) << entry.id << " on " << testing::codePoints(text);
    }
  }
}

}  // namespace
}  // namespace qarvo
