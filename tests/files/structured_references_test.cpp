// Renaming table columns inside formulas: every form of reference, and everything that only looks
// like one (brackets in strings, in quoted sheet names, links to other workbooks).
#include "files/formats/excel/structured_references.h"

#include <gtest/gtest.h>

namespace qarvo {
namespace {

TEST(StructuredReferences, RenamesColumnsOfTheTablesNamedAndNothingElse) {
  const ColumnRenames renames = {
      {"sales", {{"ab", "X"}, {"cd", "Y Z"}, {"q'#", "N]"}}},
      {"own", {{"ab", "O"}}},
  };
  struct Case {
    const char* formula;
    const char* expected;  // nullptr: unchanged
  };
  const Case cases[] = {
      {"SUM(Sales[ab])", "SUM(Sales[X])"},
      {"SUM(sales[AB])", "SUM(sales[X])"},  // names ignore case
      {"Sales[[#Headers],[ab]]", "Sales[[#Headers],[X]]"},
      {"Sales[@ab]", "Sales[@X]"},
      {"Sales[@cd]", "Sales[@[Y Z]]"},  // a name with a space needs its own brackets
      {"Sales[cd]", "Sales[[Y Z]]"},
      {"Sales[[#This Row],[ab]]+1", "Sales[[#This Row],[X]]+1"},
      {"SUM(Sales[[ab]:[cd]])", "SUM(Sales[[X]:[Y Z]])"},
      {"Sales[@[ab]:[cd]]", "Sales[@[X]:[Y Z]]"},
      {"Sales[[#All],[ab] : [cd]]", "Sales[[#All],[X] : [Y Z]]"},
      {"Sales[q'#]", nullptr},            // an unescaped # is not that name
      {"Sales[[q''']]", nullptr},         // q' alone is another name
      {"Sales[[q''#]]", "Sales[[N']]]"},  // the new name escaped
      {"[@ab]*2", "[@O]*2"},              // the formula's own table
      {"Other[ab]", nullptr},
      {"Sales[#Totals]", nullptr},
      {"\"Sales[ab]\"&Sales[ab]", "\"Sales[ab]\"&Sales[X]"},  // string literal
      {"\"say \"\"Sales[ab]\"\"\"&1", nullptr},               // doubled quotes stay inside
      {"'Sales[ab]'!A1+'it''s [ab]'!B2", nullptr},            // quoted sheet names
      {"[1]Sheet1!A1+Sales[ab]", "[1]Sheet1!A1+Sales[X]"},    // a link to another workbook
      {"SUM(Sales[ab]", "SUM(Sales[X]"},
      {"Sales[ab", nullptr},  // unclosed
      {"Sales[[ab]", nullptr},
      {"\"unclosed Sales[ab]", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto out = renameColumns(c.formula, renames, "Own");
    if (c.expected) {
      EXPECT_EQ(out.value_or("(unchanged)"), c.expected) << c.formula;
    } else {
      EXPECT_FALSE(out) << c.formula << " became " << out.value_or("");
    }
  }
}

}  // namespace
}  // namespace qarvo
