// The embedded tables: every file is there with its full number of rows, every rule list compiles
// and every map has distinct one-character keys.
#include "engine/tables/tables.h"

#include <gtest/gtest.h>

#include "engine/rules.h"
#include "engine/tables/char_map.h"

namespace qarvo {
namespace {

// Expected shape of one embedded table: its row count and whether it is read with tableMap
// (one-character keys) or tableRules (a rule list).
struct TableSize {
  Table table;
  size_t rows;
  bool isMap;
};

// The counts must add up to the total checked at the end: 91 + 116 + 133 + 129 + 127 + 13 + 176 +
// 50 + 80 + 92 + 76 + 72 + 94 + 49 + 86 = 1384. Changing a table's rows means changing both its
// count here and that total.
const TableSize kSizes[] = {
    {Table::knuRules, 91, false},       {Table::zawgyiRules, 116, false},
    {Table::winInnwaMap, 133, true},    {Table::wwinBurmeseMap, 129, true},
    {Table::kbtsRules, 127, false},     {Table::zwekabinRules, 13, false},
    {Table::kp1Rules, 176, false},      {Table::kp1ReorderRules, 50, false},
    {Table::karenKbcMap, 80, true},     {Table::newKarenRules, 92, false},
    {Table::sawKanyawRules, 76, false}, {Table::sawcfcrRules, 72, false},
    {Table::ydnRules, 94, false},       {Table::sawmuRules, 49, false},
    {Table::sboRules, 86, false},
};

TEST(Tables, HoldEveryRowAndCompile) {
  size_t total = 0;
  for (const TableSize& expected : kSizes) {
    SCOPED_TRACE(tableName(expected.table));
    // Each table is counted twice: the raw rows read from the file, then the compiled result. A
    // row that fails to compile or a repeated map key therefore shows up.
    if (expected.isMap) {
      const auto entries = tableMap(expected.table);
      EXPECT_EQ(entries.size(), expected.rows);
      const auto map = compileCharMap(entries, tableName(expected.table));
      // An ASSERT inside the loop ends the whole test at the first table that fails to compile and
      // prints its message, which names the table and row.
      ASSERT_TRUE(map.ok()) << map.failure().message;
      EXPECT_EQ(map->values.size(), expected.rows);
      total += entries.size();
    } else {
      const RuleList rules = tableRules(expected.table);
      EXPECT_EQ(rules.size(), expected.rows);
      const auto compiled = compileRules(rules, tableName(expected.table));
      ASSERT_TRUE(compiled.ok()) << compiled.failure().message;
      EXPECT_EQ(compiled->size(), expected.rows);
      total += rules.size();
    }
  }
  // The sum of the row counts above. It is accumulated from the real sizes, so a change to any one
  // table moves it.
  EXPECT_EQ(total, 1384u);
}

TEST(Tables, KeepTheNotationOfTheirRows) {
  // The empty replacement, a note after a row, a lone backslash key and the last row of a file.
  EXPECT_EQ(tableRules(Table::zawgyiRules)[1].from, "\\u200B");
  EXPECT_EQ(tableRules(Table::zawgyiRules)[1].to, "");
  EXPECT_EQ(tableRules(Table::sawKanyawRules)[8].from, "7S");
  EXPECT_EQ(tableRules(Table::sawKanyawRules)[8].to, "\\u1061");
  // Index 94 of winInnwaMap has a lone backslash as its key. After compiling, the backslash
  // character itself maps to U+104F rather than being read as the start of an escape.
  EXPECT_EQ(tableMap(Table::winInnwaMap)[94].key, "\\");
  EXPECT_EQ(compileCharMap(tableMap(Table::winInnwaMap), "winInnwaMap")->values.at(U'\\'),
            U"\u104F");
  EXPECT_EQ(tableRules(Table::sboRules).back().to, "\\u1061");
  // Reading a table through the wrong accessor kills the program with a message naming the table
  // and its kind, instead of returning an empty result.
  EXPECT_DEATH(tableRules(Table::karenKbcMap), "karenKbcMap is a map");
  EXPECT_DEATH(tableMap(Table::knuRules), "knuRules is a rule list");
}

TEST(Tables, AFaultyBuiltInTableStopsTheProgramNamingItsRow) {
  const Rule broken[] = {{"a", "b"}, {"(a", "c"}};
  // builtIn turns a failed compile into termination. The message must give the table name, the
  // 1-based row (row 2, "(a", an unclosed group) and that row's from and to in backticks. ".*"
  // leaves the regex error text open.
  EXPECT_DEATH((void)builtIn(compileRules(broken, "brokenRules")),
               "built-in table fault: brokenRules row 2: .* in `\\(a` -> `c`");
}

TEST(Tables, RefuseMalformedMaps) {
  const MapEntry twoCharacters[] = {{"ab", "\\u1000"}};
  const MapEntry twice[] = {{"a", "\\u1000"}, {"\\u0061", "\\u1001"}};
  EXPECT_EQ(compileCharMap(twoCharacters, "test").failure().message,
            "test row 1: a key must be one character");
  EXPECT_EQ(compileCharMap(twice, "test").failure().message, "test row 2: the key is given twice");
}

}  // namespace
}  // namespace qarvo
