// KarenKBC: the map, the quote pairs and the medial ra move, within one segment and across
// segment boundaries.
#include <vector>

#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;
using Segments = std::vector<std::u32string>;

const Case kKarenKbcCases[] = {
    {U"==", U"\u201C"},
    {U"=", U"\u201C"},
    {U"===", U"\u201C\u201C"},
    {U"++", U"\u201D"},
    {U"=+", U"\u201C\u201D"},
    {U"Bu", U"\u1000\u103C"},
    // Only the last of several medials moves, and the move does not chain.
    {U"BBu", U"\u103C\u1000\u103C"},
    {U"Bm", U"\u1065\u103C\u103A"},
    {U"BX", U"\u1012\u103C\u102E\u1038"},
    {U"B==", U"\u103C\u201C"},
    {U"B ", U"\u103C "},
    {U"B\n", U"\u103C\n"},
    {U"BI", U"\u103C\u1062\u103A"},
    {U"j\u1061", U"\u1061\u103C"},
    {U"<", U","},
    {U"!#()-./@]_}", U"!#()-./@]_}"},
};

TEST(KarenKbcConverter, ConvertsWholeText) {
  testing::expectConversions("karenkbc", kKarenKbcCases);
}

struct SegmentCase {
  Segments input;
  Segments expected;
};

const SegmentCase kSegmentCases[] = {
    {{}, {}},
    {{U""}, {U""}},
    {{U"=", U"=", U"="}, {U"\u201C", U"", U"\u201C"}},
    {{U"a=", U"=b"}, {U"\u1060\u201C", U"\u1018"}},
    // A pair and a medial move reach over an empty segment; what moves lands in the later one.
    {{U"=", U"", U"=b"}, {U"\u201C", U"", U"\u1018"}},
    {{U"uB", U"", U"X"}, {U"\u1000", U"", U"\u1012\u103C\u102E\u1038"}},
    {{U"B", U"u"}, {U"", U"\u1000\u103C"}},
    {{U"B", U"", U"u"}, {U"", U"", U"\u1000\u103C"}},
    {{U"u\U0001F600", U"B"}, {U"\u1000\U0001F600", U"\u103C"}},
};

TEST(KarenKbcConverter, LooksAcrossSegmentBoundaries) {
  for (const SegmentCase& c : kSegmentCases) {
    const Segments result = convertKarenKbcSegments(c.input);
    ASSERT_EQ(result.size(), c.expected.size());
    for (size_t k = 0; k < result.size(); ++k) {
      EXPECT_EQ(testing::codePoints(result[k]), testing::codePoints(c.expected[k]))
          << "segment " << k;
    }
  }
}

TEST(KarenKbcConverter, JoinedSegmentsEqualTheJoinedConversion) {
  // Texts dense in the characters that look at a neighbour, cut at random places.
  const std::u32string alphabet = U"==++BjM~`NuaXm I\n\u1061\u103C\U0001F600";
  std::mt19937 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    const std::u32string text = testing::randomText(random, alphabet, 24);
    Segments segments;
    // Pieces of zero to three characters, so empty segments fall between neighbours too.
    for (size_t start = 0; start < text.size();) {
      const size_t take = std::min<size_t>(random() % 4, text.size() - start);
      segments.push_back(text.substr(start, take));
      start += take;
    }
    if (random() % 2 == 0) segments.emplace_back();
    std::u32string joined;
    for (const auto& part : convertKarenKbcSegments(segments)) joined += part;
    ASSERT_EQ(testing::codePoints(joined), testing::codePoints(*convertText(text, "karenkbc")))
        << "round " << round;
  }
}

}  // namespace
}  // namespace qarvo
