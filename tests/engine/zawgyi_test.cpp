// Zawgyi: reordering, the medial cascade, kinzi, the digit-or-letter fixes and the collapses.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kZawgyiCases[] = {
    // The vowel sign E and the medials typed before their consonant.
    {U"\u1031\u1000", U"\u1000\u1031"},
    {U"\u103B\u1000", U"\u1000\u103C"},
    {U"\u1031\u103B\u1000\u103C", U"\u1000\u103C\u103D\u1031"},
    {U"\u1000\u103D\u103C", U"\u1000\u103D\u103E"},
    // The cascade runs from the highest code point down: a source U+1039 ends as U+103A.
    {U"\u1000\u1039", U"\u1000\u103A"},
    {U"\u1060", U"\u1039\u1000"},
    // Kinzi, with an optional group that takes no part inserting nothing.
    {U"\u1031\u1000\u1064", U"\u1004\u103A\u1039\u1000\u1031"},
    {U"\u1000\u1064", U"\u1004\u103A\u1039\u1000"},
    // Seven and zero standing for letters, and staying digits among digits.
    {U"\u1047\u102C", U"\u101B\u102C"},
    {U"\u1031\u1047", U"\u101B\u1031"},
    {U"\u1041\u1040", U"\u1041\u1040"},
    {U"\u1000\u1040\u102C", U"\u1000\u101D\u102C"},
    {U"\u1040\u102D", U"\u101D\u102D"},
    {U"\u1040\u102D/", U"\u1040\u102D/"},
    {U"\u1040\u102D /", U"\u1040\u102D /"},
    // The U+104E word, also when the text is Unicode already.
    {U"\u1044\u1004\u1039\u1038", U"\u104E\u1004\u103A\u1038"},
    {U"\u104E", U"\u104E\u1004\u103A\u1038"},
    {U"\u104E\u1004\u103A\u1038", U"\u104E\u1004\u103A\u1038\u1004\u103B\u1038"},
    // Clean-up and collapses; a rule never sees its own output.
    {U"a\u200Bb", U"ab"},
    {U"\u1000 \u1037", U"\u1000\u1037"},
    {U"\u1000  \u1037", U"\u1000 \u1037"},
    {U"\u1000\u102D\u102D\u102D", U"\u1000\u102D"},
    {U"\u1032\u1032\u1032", U"\u1032\u1032"},
    {U"\u1036\u1088", U"\u103E\u102F\u1036"},
    {U"\u1088\u1036", U"\u103E\u102F\u1036"},
    // Text without Myanmar characters passes, and so does a character beyond the BMP.
    {U"Plain ASCII text only", U"Plain ASCII text only"},
    {U"\u1031\U0001F600\u1000", U"\u1031\U0001F600\u1000"},
};

TEST(ZawgyiConverter, ConvertsToUnicodeOrder) {
  testing::expectConversions("zawgyi", kZawgyiCases);
}

}  // namespace
}  // namespace qarvo
