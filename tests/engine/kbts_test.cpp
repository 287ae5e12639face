// KBTS and Zwekabin: Zawgyi-style text with the Karen letters and signs on other code points.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kKbtsCases[] = {
    {U"\u1052", U"\u1014\u1037\u1063\u103A\u101C\u102E\u1064."},
    // Spaces right before the Karen signs are deleted.
    {U"\u1000 \u1053", U"\u1000\u1062\u103A"},
    {U"\u1000  \u1057", U"\u1000\u1063\u103A"},
    {U"\u1055\u1055", U"\u1060"},
    {U"\u1012\u1060", U"\u1012\u103A\u1000"},
    {U"\u1015\u103D", U"\u1066"},
    {U"\u101B\u103C", U"\u1061"},
    {U"\u101B\u103D", U"\u1061"},
    // The second pass over spaces before the dot below leaves one of three.
    {U"\u1000   \u1037", U"\u1000 \u1037"},
    {U"\u1031\u1000", U"\u1000\u1031"},
    {U"\u1047\u102C", U"\u101B\u102C"},
};

const Case kZwekabinCases[] = {
    // The cascade moves each medial and the asat up by one, once.
    {U"\u1000\u103A", U"\u1000\u103B"},
    {U"\u1000\u103B", U"\u1000\u103C"},
    {U"\u1000\u103C", U"\u1000\u103D"},
    {U"\u1000\u103D", U"\u1000\u103E"},
    {U"\u1000\u1039", U"\u1000\u103A"},
    {U"\u1019\u1036\u103D", U"\u1019\u103E\u1036"},
    {U"\u1015\u103D", U"\u1066"},
    {U"\u103F", U"\u1062"},
    {U"\u109C", U"\u1060"},
    {U"\u1031\u1000", U"\u1031\u1000"},
};

TEST(KbtsConverter, ConvertsZawgyiStyleKarenText) {
  testing::expectConversions("kbts", kKbtsCases);
}

TEST(ZwekabinConverter, RemapsWithoutReordering) {
  testing::expectConversions("zwekabin", kZwekabinCases);
}

}  // namespace
}  // namespace qarvo
