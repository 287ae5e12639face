// The registry: order, ids, names and fonts; conversion by exact id only; what every converter
// must do with the empty text and with characters beyond the BMP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"

namespace qarvo {
namespace {

// One expected registry row: the converter id, its display name and the font that outputFontFor
// must report for that id.
struct Expected {
  std::string_view id;
  std::string_view name;
  std::string_view font;
};

// Row i is compared with registry entry i, so the order here is the registry's order. A new
// converter needs its row at the same position, and the fourteen in the test name must still hold.
const Expected kRegistry[] = {
    {"knu", "KNU", "KarenKBC Unicode"},
    {"newkaren", "NewKaren", "KarenKBC Unicode"},
    {"sawkanyaw", "Saw Kanyaw", "KarenKBC Unicode"},
    {"sawcfcr", "Sawcfcr", "KarenKBC Unicode"},
    {"ydn", "YDN_pkn", "KarenKBC Unicode"},
    {"kbts", "KBTS", "KarenKBC Unicode"},
    {"sawmu", "Sawmu", "KarenKBC Unicode"},
    {"sbo", "Sbo", "KarenKBC Unicode"},
    {"zwekabin", "Zwekabin", "KarenKBC Unicode"},
    {"kp1", "Kp1 (East Poe Karen)", "Velmarith 1.2"},
    {"wininnwa", "WinInnwa", "Velmarith 1.2"},
    {"wwinburmese", "Wwin_Burmese", "Velmarith 1.2"},
    {"zawgyi", "Zawgyi", "Velmarith 1.2"},
    {"karenkbc", "KarenKBC", "KarenKBC Unicode"},
};

// The size is asserted first, so the indexed loop cannot read past either array. A mismatch stops
// the test before any row is compared.
TEST(ConverterRegistry, ListsTheFourteenConvertersInOrder) {
  const auto registry = converterRegistry();
  ASSERT_EQ(registry.size(), std::size(kRegistry));
  for (size_t i = 0; i < registry.size(); ++i) {
    EXPECT_EQ(registry[i].id, kRegistry[i].id);
    EXPECT_EQ(registry[i].name, kRegistry[i].name);
    EXPECT_EQ(outputFontFor(registry[i].id), kRegistry[i].font) << registry[i].id;
  }
}

TEST(ConverterRegistry, EveryConverterKeepsEmptyTextAndAstralCharacters) {
  // An emoji between keys and Myanmar characters must come through whole, never split.
  const std::u32string emoji = U"\U0001F600";
  // Each converter must give empty for empty and pass a lone U+1F600 unchanged. When the emoji
  // sits among keys and Myanmar text, it must still appear whole in the output, wherever the other
  // characters move.
  for (const auto& entry : converterRegistry()) {
    EXPECT_EQ(*convertText(U"", entry.id), U"") << entry.id;
    EXPECT_EQ(*convertText(emoji, entry.id), emoji) << entry.id;
    const std::u32string converted = *convertText(U"u" + emoji + U"\u1000 a", entry.id);
    EXPECT_NE(converted.find(emoji), std::u32string::npos) << entry.id;
  }
}

// Ids must match exactly. A different case, a trailing space, a prefix or the empty id is refused,
// and the message quotes the id as given. For example, "knu " gives unknown converter id: "knu ".
TEST(ConverterRegistry, IdsAreExactAndHaveNoFallback) {
  for (const std::string_view id : {"Zawgyi", "", "knu ", "KNU", "zaw"}) {
    EXPECT_EQ(convertText(U"u", id).failure().message,
              "unknown converter id: \"" + std::string(id) + "\"")
        << id;
  }
  // outputFontFor does not refuse unknown ids. "Zawgyi" and "" get KarenKBC Unicode, while only
  // the exact "wwinburmese" gets Velmarith 1.2.
  EXPECT_EQ(outputFontFor("Zawgyi"), "KarenKBC Unicode");
  EXPECT_EQ(outputFontFor(""), "KarenKBC Unicode");
  EXPECT_EQ(outputFontFor("wwinburmese"), "Velmarith 1.2");
}

TEST(ConverterRegistry, ConvertsUtf8Text) {
  // The UTF-8 wrapper decodes, converts and encodes again. E1 80 B1 E1 80 80 is U+1031 U+1000,
  // which zawgyi reorders to U+1000 U+1031, encoded as E1 80 80 E1 80 B1.
  EXPECT_EQ(*convertTextUtf8("\xE1\x80\xB1\xE1\x80\x80", "zawgyi"), "\xE1\x80\x80\xE1\x80\xB1");
  EXPECT_EQ(*convertTextUtf8("u", "knu"), "\xE1\x80\x80");
}

}  // namespace
}  // namespace qarvo
