// WinInnwa and Wwin_Burmese: one pass through the key map, then the Zawgyi rules.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kWinInnwaCases[] = {
    {U"u", U"\u1000"},
    {U"au", U"\u1000\u1031"},
    {U"uf", U"\u1000\u103A"},
    {U"0m", U"\u101D\u102C"},
    {U"0", U"\u1040"},
    {U"u0", U"\u1000\u101D"},
    // A value is not looked up again: "^" gives "/", which is itself a key.
    {U"^", U"/"},
    {U"/", U"\u104B"},
    {U"+", U"+"},
    {U"\u00AAu", U"\u103E\u1030\u1000"},
    {U" \n\U0001F600", U" \n\U0001F600"},
};

const Case kWwinBurmeseCases[] = {
    {U"/", U"\u104A"},
    {U"^", U"\u1009"},
    {U"+", U"\u103C"},
    {U"\u00AAu", U"\u103E\u1030\u1000"},
    {U" \n\U0001F600", U" \n\U0001F600"},
};

TEST(WinInnwaConverter, MapsThenConvertsAsZawgyi) {
  testing::expectConversions("wininnwa", kWinInnwaCases);
}

TEST(WwinBurmeseConverter, MapsThenConvertsAsZawgyi) {
  testing::expectConversions("wwinburmese", kWwinBurmeseCases);
}

}  // namespace
}  // namespace qarvo
