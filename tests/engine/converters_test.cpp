// Every converter on its own cases: an input and the exact expected output, in registry order.
// A failure prints both as code points so that a misplaced mark is visible.
#include "conversion_cases.h"

namespace qarvo {
namespace {

struct ConverterCase {
  const char* id;
  std::u32string input;
  std::u32string expected;
};

const ConverterCase kCases[] = {
    // KNU: key rows, the two-key "&S", the medial ra moving behind consonants made so far, the
    // backslash prefix key and the runs of one mark.
    // The two-key sequence stands before the rows of its single keys.
    {"knu", U"&S", U"\u1061"},
    {"knu", U"&SS", U"\u1061\u103E"},
    {"knu", U"%S", U"\u101B\u103E"},
    // The medial ra moves only behind consonants that earlier rows produced.
    {"knu", U"ju", U"\u1000\u103C"},
    {"knu", U"j&", U"\u101B\u103C"},
    {"knu", U"jy", U"\u1015\u103C"},
    {"knu", U"jZ", U"\u103C\u1007"},
    // The backslash takes the character after it as converted by then.
    {"knu", U"\\u", U"\u1000\u103C\u102F"},
    {"knu", U"\\", U"\\"},
    {"knu", U"\\\n", U"\\\n"},
    {"knu", U"yS", U"\u1066"},
    {"knu", U"ySS", U"\u1066\u103E"},
    // Runs of one mark collapse; rows after the collapses are not merged.
    {"knu", U"hh", U"\u1037"},
    {"knu", U"dd", U"\u102D"},
    {"knu", U"h\u203A", U"\u1037\u1037"},
    {"knu", U"au", U"\u1031\u1000"},
    {"knu", U"ua", U"\u1000\u1031"},
    {"knu", U"<", U","},
    {"knu", U"\u1087", U","},
    {"knu", U"\u1089", U"."},
    {"knu", U"$", U"."},
    {"knu", U"I", U"."},
    {"knu", U"=", U"-"},
    {"knu", U"A", U" "},
    {"knu", U"M", U"\u1014\u1037"},
    // Keys without a row.
    {"knu", U"!^ \"#()/:?@TW]`~", U"!^ \"#()/:?@TW]`~"},
    // NewKaren: the two-key "7S", spaces before the dot below, the mark order row, medials before
    // consonants and the placeholder characters.
    {"newkaren", U"7S", U"\u1061"},
    {"newkaren", U"7", U"\u1047"},
    {"newkaren", U"S", U"\u103E"},
    // Spaces go between U+1014 or U+101B and the dot below; "&" is still a placeholder then.
    {"newkaren", U"e h", U"\u1014\u1037"},
    {"newkaren", U"e   h", U"\u1014\u1037"},
    {"newkaren", U"& h", U"\u101B \u1037"},
    {"newkaren", U"\u101B  h", U"\u101B\u1037"},
    // Upper marks go behind the lower marks that follow them; no mark is lost.
    {"newkaren", U"dHk", U"\u102F\u102D\u1036"},
    {"newkaren", U"HGh", U"\u103D\u1037\u1036"},
    {"newkaren", U"Dk", U"\u102F\u102E"},
    {"newkaren", U"kD", U"\u102F\u102E"},
    // Only the medial directly before a consonant moves.
    {"newkaren", U"ju", U"\u1000\u103C"},
    {"newkaren", U"Gu", U"\u1000\u103D"},
    {"newkaren", U"|u", U"\u103B\u1000\u103D"},
    {"newkaren", U"yS", U"\u1066"},
    {"newkaren", U"$", U"."},
    {"newkaren", U"\u02DC", U","},
    {"newkaren", U"&", U"\u101B"},
    {"newkaren", U"\uFF06", U"\u101B"},
    {"newkaren", U"!", U"\u100A"},
    {"newkaren", U"n", U"\u100A"},
    {"newkaren", U"h", U"\u1037"},
    {"newkaren", U"\u0152", U"\u1037"},
    {"newkaren", U"O^()+<=]", U"O^()+<=]"},
    // Saw Kanyaw: medials and spaces swapped with their consonant in two passes, pwa only before a
    // tone, spaces before the dot below, the mark order and the runs of one lower mark.
    {"sawkanyaw", U"7Sd", U"\u1061\u102D"},
    {"sawkanyaw", U"7d", U"\u101B\u102D"},
    {"sawkanyaw", U"jud", U"\u1000\u103C\u102D"},
    {"sawkanyaw", U"ujc", U"\u1000\u1001\u103C"},
    {"sawkanyaw", U"usc", U"\u1000\u103B\u1001"},
    {"sawkanyaw", U"suG", U"\u103B\u1000\u103D"},
    // Keys that write a space in front of their marks, typed after a consonant.
    {"sawkanyaw", U"uW", U" \u1000\u103B\u103D\u103E"},
    {"sawkanyaw", U"u@", U" \u1000\u1037\u103B"},
    {"sawkanyaw", U"uu@", U"\u1000 \u1000\u1037\u103B"},
    {"sawkanyaw", U"uv w", U"\u1000 \u101C\u1010"},
    {"sawkanyaw", U"e h", U" \u1014\u1037"},
    {"sawkanyaw", U"e  h", U" \u1014\u1037"},
    // Pwa only where a tone or a parenthesis follows.
    {"sawkanyaw", U"ySI", U"\u1066\u1062\u103A"},
    {"sawkanyaw", U"ySP", U"\u1066\u1065\u103A"},
    {"sawkanyaw", U"yS)", U"\u1066)"},
    {"sawkanyaw", U"yS", U"\u1015\u103E"},
    {"sawkanyaw", U"uV", U"\u1000\u103E\u1037"},
    {"sawkanyaw", U"ukk", U"\u1000\u102F"},
    {"sawkanyaw", U"udd", U"\u1000\u102D\u102D"},
    {"sawkanyaw", U"udH>", U"\u1000\u1037\u102D\u1036"},
    {"sawkanyaw", U"Jh", U"\u1037\u1032"},
    {"sawkanyaw", U"ydk", U"\u1015\u102F\u102D"},
    {"sawkanyaw", U"ydVk", U"\u1015\u103E\u1037\u102F\u102D"},
    {"sawkanyaw", U"<", U","},
    {"sawkanyaw", U"0", U"\u101D"},
    {"sawkanyaw", U"&", U"\u1047"},
    {"sawkanyaw", U"F", U"\u1085"},
    {"sawkanyaw", U"Y", U"\u1014\u1037\u1063\u103A\u101C\u102E\u1064."},
    {"sawkanyaw", U"T-X", U"T-X"},
    // Sawcfcr: keys with a leading space, medials and spaces swapped with their consonant, pwa; no
    // reordering of vowel signs and no collapsing.
    {"sawcfcr", U"7", U" \u1047"},
    {"sawcfcr", U"17", U"\u1041 \u1047"},
    {"sawcfcr", U"u7", U" \u1000\u1047"},
    {"sawcfcr", U"&", U" \u101B"},
    {"sawcfcr", U"&d", U" \u101B\u102D"},
    {"sawcfcr", U"u&", U" \u1000\u101B"},
    {"sawcfcr", U"]", U" \u1086"},
    {"sawcfcr", U"}", U" \u1086"},
    {"sawcfcr", U"u]", U" \u1000\u1086"},
    {"sawcfcr", U"uW", U" \u1000\u103B\u103D\u103E"},
    {"sawcfcr", U"u@", U" \u1000\u1037\u103B"},
    {"sawcfcr", U"uv w", U"\u1000 \u101C\u1010"},
    {"sawcfcr", U"e h", U" \u1014\u1037"},
    {"sawcfcr", U"e  h", U" \u1014 \u1037"},
    {"sawcfcr", U"~u", U"\u1000\u103C"},
    {"sawcfcr", U"jud", U"\u1000\u103C\u102D"},
    {"sawcfcr", U"ujc", U"\u1000\u1001\u103C"},
    {"sawcfcr", U"usc", U"\u1000\u103B\u1001"},
    {"sawcfcr", U"suG", U"\u103B\u1000\u103D"},
    {"sawcfcr", U"|u", U"|\u1000"},
    {"sawcfcr", U"u|", U"\u1000|"},
    {"sawcfcr", U"yS", U"\u1066"},
    {"sawcfcr", U"ySI", U"\u1066\u1062\u103A"},
    {"sawcfcr", U"ukk", U"\u1000\u102F\u102F"},
    {"sawcfcr", U"ydk", U"\u1015\u102D\u102F"},
    {"sawcfcr", U"P", U"\u1065\u103A"},
    {"sawcfcr", U"<", U","},
    {"sawcfcr", U"0", U"\u101D"},
    {"sawcfcr", U"F", U"\u1085"},
    {"sawcfcr", U"Y", U"\u1014\u1037\u1063\u103A\u101C\u102E\u1064."},
    {"sawcfcr", U"T-X", U"T-X"},
    // YDN_pkn: digit-or-letter fixes, medials before a letter, the sign behind a tone with dot and
    // the named-group row that moves a medial in front of a vowel sign.
    {"ydn", U"1d", U"\u1065\u102D"},
    {"ydn", U"1(", U"\u1041("},
    {"ydn", U"O(", U"\u1041("},
    {"ydn", U"(1)", U"(\u1041)"},
    {"ydn", U"10", U"\u1041\u1040"},
    {"ydn", U"0", U"\u1040"},
    {"ydn", U"0d", U"\u101D\u102D"},
    {"ydn", U"0(", U"\u1040("},
    {"ydn", U"A", U"\u1017"},
    {"ydn", U"Ad", U"\u1017\u102D"},
    {"ydn", U"au", U"\u1031\u1000"},
    {"ydn", U"ua", U"\u1000\u1031"},
    // The escape \j in a class is the letter j.
    {"ydn", U"ju", U"\u1000\u103C"},
    {"ydn", U"uj", U"\u1000\u103C"},
    {"ydn", U"\u0160u", U"\u1000\u103C"},
    {"ydn", U"Fu", U"\u1000\u1060"},
    {"ydn", U"usc", U"\u1000\u1001\u103B"},
    {"ydn", U"yS", U"\u1066"},
    {"ydn", U"&S", U"\u1061"},
    {"ydn", U"B", U"\u1066"},
    {"ydn", U"udG", U"\u1000\u102D\u103D"},
    {"ydn", U"udGT", U"\u1000\u103D\u102D\u1069\u1037"},
    {"ydn", U"udGh", U"\u1000\u103D\u102D\u1037"},
    {"ydn", U"udG(", U"\u1000\u103D\u102D("},
    {"ydn", U"uTd", U"\u1000\u102D\u1069\u1037"},
    {"ydn", U"<", U","},
    {"ydn", U"\u201C", U"/"},
    {"ydn", U"/", U"\u104A"},
    {"ydn", U"-=?", U"-=?"},
    // KBTS and Zwekabin: Zawgyi-style text with the Karen letters and signs on other code points.
    {"kbts", U"\u1052", U"\u1014\u1037\u1063\u103A\u101C\u102E\u1064."},
    // Spaces right before the Karen signs are deleted.
    {"kbts", U"\u1000 \u1053", U"\u1000\u1062\u103A"},
    {"kbts", U"\u1000  \u1057", U"\u1000\u1063\u103A"},
    {"kbts", U"\u1055\u1055", U"\u1060"},
    {"kbts", U"\u1012\u1060", U"\u1012\u103A\u1000"},
    {"kbts", U"\u1015\u103D", U"\u1066"},
    {"kbts", U"\u101B\u103C", U"\u1061"},
    {"kbts", U"\u101B\u103D", U"\u1061"},
    // The second pass over spaces before the dot below leaves one of three.
    {"kbts", U"\u1000   \u1037", U"\u1000 \u1037"},
    {"kbts", U"\u1031\u1000", U"\u1000\u1031"},
    {"kbts", U"\u1047\u102C", U"\u101B\u102C"},
    // The cascade moves each medial and the asat up by one, once.
    {"zwekabin", U"\u1000\u103A", U"\u1000\u103B"},
    {"zwekabin", U"\u1000\u103B", U"\u1000\u103C"},
    {"zwekabin", U"\u1000\u103C", U"\u1000\u103D"},
    {"zwekabin", U"\u1000\u103D", U"\u1000\u103E"},
    {"zwekabin", U"\u1000\u1039", U"\u1000\u103A"},
    {"zwekabin", U"\u1019\u1036\u103D", U"\u1019\u103E\u1036"},
    {"zwekabin", U"\u1015\u103D", U"\u1066"},
    {"zwekabin", U"\u103F", U"\u1062"},
    {"zwekabin", U"\u109C", U"\u1060"},
    {"zwekabin", U"\u1031\u1000", U"\u1031\u1000"},
    // Sawmu and Sbo: the medial ra rows, pwa and sha, and Sbo's named-group reordering block.
    {"sawmu", U"7W", U"\u1061"},
    {"sawmu", U"7", U"7"},
    {"sawmu", U"W", U"W"},
    // Each medial ra row is one pass: only the ra next to the consonant moves.
    {"sawmu", U"ju", U"\u1000\u103C"},
    {"sawmu", U"uj", U"\u1000\u103C"},
    {"sawmu", U"jju", U"\u103C\u1000\u103C"},
    {"sawmu", U"\u103C\u103Cu", U"\u1000\u103C\u103C"},
    {"sawmu", U"jku", U"\u103C\u102F\u1000"},
    {"sawmu", U"ujc", U"\u1000\u1001\u103C"},
    {"sawmu", U"yS", U"\u1066"},
    {"sawmu", U"ySI", U"\u1066\u1062\u103A"},
    {"sawmu", U"&S", U"\u1061"},
    {"sawmu", U"\u00BDS", U"\u1061"},
    {"sawmu", U"<", U"\u101A"},
    {"sawmu", U",", U","},
    {"sawmu", U"P", U"\u1065\u103A"},
    {"sawmu", U"hY", U"\u1037\u1037"},
    {"sawmu", U"120A", U"120A"},
    {"sbo", U"|S", U"\u1061"},
    {"sbo", U"|", U"\u101B"},
    {"sbo", U"\\", U"\u101B"},
    {"sbo", U"yS", U"\u1066"},
    {"sbo", U"B", U"\u1061\u1037"},
    {"sbo", U"#", U"\u103B\u103E"},
    {"sbo", U"u$", U"\u1000\u103D\u103E"},
    {"sbo", U"&", U"\u101B\u103D\u103E\u1037"},
    {"sbo", U"uGG", U"\u1000\u103D"},
    {"sbo", U"uGS", U"\u1000\u103D\u103E"},
    {"sbo", U"udG", U"\u1000\u103D\u102D"},
    {"sbo", U"uS d", U"\u1000\u103E\u102D"},
    {"sbo", U"Vud", U"\u1000\u103C\u102D"},
    {"sbo", U"uVu", U"\u1000\u1000\u103C"},
    // A two-character tone is tried before the single characters.
    {"sbo", U"VuPd", U"\u1000\u103C\u102D\u1065\u103A"},
    {"sbo", U"VuOd", U"\u1000\u103C\u102D\u1063\u103A"},
    {"sbo", U"Vu;d", U"\u1000\u103C\u102D\u1038"},
    {"sbo", U"VuId", U"\u1000\u103C\u1062\u103A\u102D"},
    {"sbo", U"0", U"\u1040"},
    {"sbo", U"0d", U"\u101D\u102D"},
    {"sbo", U"0(", U"\u1040("},
    {"sbo", U"Q", U"\u201C"},
    {"sbo", U"W", U"\u201D"},
    {"sbo", U"!", U"\u2018"},
    {"sbo", U"?", U"/"},
    {"sbo", U"`", U"\u104B"},
    {"sbo", U"m", U"\u102C"},
    {"sbo", U"+,_", U"+,_"},
    // Zawgyi: reordering, the medial cascade, kinzi, the digit-or-letter fixes and the collapses.
    // The vowel sign E and the medials typed before their consonant.
    {"zawgyi", U"\u1031\u1000", U"\u1000\u1031"},
    {"zawgyi", U"\u103B\u1000", U"\u1000\u103C"},
    {"zawgyi", U"\u1031\u103B\u1000\u103C", U"\u1000\u103C\u103D\u1031"},
    {"zawgyi", U"\u1000\u103D\u103C", U"\u1000\u103D\u103E"},
    // The cascade runs from the highest code point down: a source U+1039 ends as U+103A.
    {"zawgyi", U"\u1000\u1039", U"\u1000\u103A"},
    {"zawgyi", U"\u1060", U"\u1039\u1000"},
    // Kinzi, with an optional group that takes no part inserting nothing.
    {"zawgyi", U"\u1031\u1000\u1064", U"\u1004\u103A\u1039\u1000\u1031"},
    {"zawgyi", U"\u1000\u1064", U"\u1004\u103A\u1039\u1000"},
    // Seven and zero standing for letters, and staying digits among digits.
    {"zawgyi", U"\u1047\u102C", U"\u101B\u102C"},
    {"zawgyi", U"\u1031\u1047", U"\u101B\u1031"},
    {"zawgyi", U"\u1041\u1040", U"\u1041\u1040"},
    {"zawgyi", U"\u1000\u1040\u102C", U"\u1000\u101D\u102C"},
    {"zawgyi", U"\u1040\u102D", U"\u101D\u102D"},
    {"zawgyi", U"\u1040\u102D/", U"\u1040\u102D/"},
    {"zawgyi", U"\u1040\u102D /", U"\u1040\u102D /"},
    // The U+104E word, also when the text is Unicode already.
    {"zawgyi", U"\u1044\u1004\u1039\u1038", U"\u104E\u1004\u103A\u1038"},
    {"zawgyi", U"\u104E", U"\u104E\u1004\u103A\u1038"},
    {"zawgyi", U"\u104E\u1004\u103A\u1038", U"\u104E\u1004\u103A\u1038\u1004\u103B\u1038"},
    // Clean-up and collapses; a rule never sees its own output.
    {"zawgyi", U"a\u200Bb", U"ab"},
    {"zawgyi", U"\u1000 \u1037", U"\u1000\u1037"},
    {"zawgyi", U"\u1000  \u1037", U"\u1000 \u1037"},
    {"zawgyi", U"\u1000\u102D\u102D\u102D", U"\u1000\u102D"},
    {"zawgyi", U"\u1032\u1032\u1032", U"\u1032\u1032"},
    {"zawgyi", U"\u1036\u1088", U"\u103E\u102F\u1036"},
    {"zawgyi", U"\u1088\u1036", U"\u103E\u102F\u1036"},
    // Text without Myanmar characters passes, and so does a character beyond the BMP.
    {"zawgyi", U"Plain ASCII text only", U"Plain ASCII text only"},
    {"zawgyi", U"\u1031\U0001F600\u1000", U"\u1031\U0001F600\u1000"},
    // WinInnwa and Wwin_Burmese: one pass through the key map, then the Zawgyi rules.
    {"wininnwa", U"u", U"\u1000"},
    {"wininnwa", U"au", U"\u1000\u1031"},
    {"wininnwa", U"uf", U"\u1000\u103A"},
    {"wininnwa", U"0m", U"\u101D\u102C"},
    {"wininnwa", U"0", U"\u1040"},
    {"wininnwa", U"u0", U"\u1000\u101D"},
    // A value is not looked up again: "^" gives "/", which is itself a key.
    {"wininnwa", U"^", U"/"},
    {"wininnwa", U"/", U"\u104B"},
    {"wininnwa", U"+", U"+"},
    {"wininnwa", U"\u00AAu", U"\u103E\u1030\u1000"},
    {"wininnwa", U" \n\U0001F600", U" \n\U0001F600"},
    {"wwinburmese", U"/", U"\u104A"},
    {"wwinburmese", U"^", U"\u1009"},
    {"wwinburmese", U"+", U"\u103C"},
    {"wwinburmese", U"\u00AAu", U"\u103E\u1030\u1000"},
    {"wwinburmese", U" \n\U0001F600", U" \n\U0001F600"},
    // Kp1: the key stage, the loop that places U+1031 behind its consonant, the reordering list and
    // the final replacement.
    {"kp1", U"", U""},
    // A U+1031 typed after a consonant stays; one typed before moves, pass by pass.
    {"kp1", U"uac", U"\u1000\u1031\u1001"},
    {"kp1", U"aau", U"\u1000\u1031\u1031"},
    {"kp1", U"aauc", U"\u1000\u1031\u1001\u1031"},
    // The final replacement completes a sequence that later reordering rows formed.
    {"kp1", U"ufSsyD", U"\u1000\u103E\u103A\u1015\u103C\u102E"},
    {"kp1", U"ufSsykD", U"\u1000\u103E\u103A\u1015\u103C\u102E\u102F"},
    {"kp1", U"\u1040\u103E\u103B\u103A\u1015\u102E", U"\u101D\u103E\u103A\u1015\u103C\u102E"},
    // Zero between non-digits: matches do not overlap, so the second zero stays a digit.
    {"kp1", U"\u1000\u1040\u1000\u1040\u1000", U"\u1000\u101D\u1000\u1040\u1000"},
    {"kp1", U"\u1040", U"\u1040"},
    {"kp1", U"\u1040\u1000", U"\u101D\u1000"},
    {"kp1", U"\u1000\u1040", U"\u1000\u101D"},
    {"kp1", U"\u1040\u1041", U"\u1040\u1041"},
    {"kp1", U"hh", U"\u1037"},
    {"kp1", U"h!", U"\u1037"},
    {"kp1", U"0", U"\u101D"},
    {"kp1", U"(=) \n", U"(=) \n"},
    // KarenKBC: the map, the quote pairs and the medial ra move, within one segment and across
    // segment boundaries.
    {"karenkbc", U"==", U"\u201C"},
    {"karenkbc", U"=", U"\u201C"},
    {"karenkbc", U"===", U"\u201C\u201C"},
    {"karenkbc", U"++", U"\u201D"},
    {"karenkbc", U"=+", U"\u201C\u201D"},
    {"karenkbc", U"Bu", U"\u1000\u103C"},
    // Only the last of several medials moves, and the move does not chain.
    {"karenkbc", U"BBu", U"\u103C\u1000\u103C"},
    {"karenkbc", U"Bm", U"\u1065\u103C\u103A"},
    {"karenkbc", U"BX", U"\u1012\u103C\u102E\u1038"},
    {"karenkbc", U"B==", U"\u103C\u201C"},
    {"karenkbc", U"B ", U"\u103C "},
    {"karenkbc", U"B\n", U"\u103C\n"},
    {"karenkbc", U"BI", U"\u103C\u1062\u103A"},
    {"karenkbc", U"j\u1061", U"\u1061\u103C"},
    {"karenkbc", U"<", U","},
    {"karenkbc", U"!#()-./@]_}", U"!#()-./@]_}"},
};

TEST(Converters, ConvertEveryCase) {
  for (const ConverterCase& c : kCases) {
    EXPECT_EQ(testing::codePoints(*convertText(c.input, c.id)), testing::codePoints(c.expected))
        << c.id << " of " << testing::codePoints(c.input);
  }
}

}  // namespace
}  // namespace qarvo
