// Sawmu and Sbo: the medial ra rows, pwa and sha, and Sbo's named-group reordering block.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kSawmuCases[] = {
    {U"7W", U"\u1061"},
    {U"7", U"7"},
    {U"W", U"W"},
    // Each medial ra row is one pass: only the ra next to the consonant moves.
    {U"ju", U"\u1000\u103C"},
    {U"uj", U"\u1000\u103C"},
    {U"jju", U"\u103C\u1000\u103C"},
    {U"\u103C\u103Cu", U"\u1000\u103C\u103C"},
    {U"jku", U"\u103C\u102F\u1000"},
    {U"ujc", U"\u1000\u1001\u103C"},
    {U"yS", U"\u1066"},
    {U"ySI", U"\u1066\u1062\u103A"},
    {U"&S", U"\u1061"},
    {U"\u00BDS", U"\u1061"},
    {U"<", U"\u101A"},
    {U",", U","},
    {U"P", U"\u1065\u103A"},
    {U"hY", U"\u1037\u1037"},
    {U"120A", U"120A"},
};

const Case kSboCases[] = {
    {U"|S", U"\u1061"},
    {U"|", U"\u101B"},
    {U"\\", U"\u101B"},
    {U"yS", U"\u1066"},
    {U"B", U"\u1061\u1037"},
    {U"#", U"\u103B\u103E"},
    {U"u$", U"\u1000\u103D\u103E"},
    {U"&", U"\u101B\u103D\u103E\u1037"},
    {U"uGG", U"\u1000\u103D"},
    {U"uGS", U"\u1000\u103D\u103E"},
    {U"udG", U"\u1000\u103D\u102D"},
    {U"uS d", U"\u1000\u103E\u102D"},
    {U"Vud", U"\u1000\u103C\u102D"},
    {U"uVu", U"\u1000\u1000\u103C"},
    // A two-character tone is tried before the single characters.
    {U"VuPd", U"\u1000\u103C\u102D\u1065\u103A"},
    {U"VuOd", U"\u1000\u103C\u102D\u1063\u103A"},
    {U"Vu;d", U"\u1000\u103C\u102D\u1038"},
    {U"VuId", U"\u1000\u103C\u1062\u103A\u102D"},
    {U"0", U"\u1040"},
    {U"0d", U"\u101D\u102D"},
    {U"0(", U"\u1040("},
    {U"Q", U"\u201C"},
    {U"W", U"\u201D"},
    {U"!", U"\u2018"},
    {U"?", U"/"},
    {U"`", U"\u104B"},
    {U"m", U"\u102C"},
    {U"+,_", U"+,_"},
};

TEST(SawmuConverter, ConvertsKeys) { testing::expectConversions("sawmu", kSawmuCases); }

TEST(SboConverter, ConvertsKeys) { testing::expectConversions("sbo", kSboCases); }

}  // namespace
}  // namespace qarvo
