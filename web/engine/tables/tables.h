// The conversion tables as data: every rule list and character map is a text file beside this
// header, embedded into the engine at build time and read into rows once, on first use. Rows keep
// the files' notation; compileRules and compileCharMap decode it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/rules.h"

namespace qarvo {

enum class Table {
  knuRules,
  newKarenRules,
  sawKanyawRules,
  sawcfcrRules,
  ydnRules,
  kbtsRules,
  sawmuRules,
  sboRules,
  zwekabinRules,
  kp1Rules,
  kp1ReorderRules,
  winInnwaMap,
  wwinBurmeseMap,
  zawgyiRules,
  karenKbcMap,
};

// The list's own name ("knuRules"), as the failures of compiling it name it.
std::string_view tableName(Table table);

// Asking a map for rules, or a rule list for a map, is a fault of the build (builtInTableFault),
// as is a table file that is missing or holds a row the reader cannot take.
RuleList tableRules(Table table);
std::span<const MapEntry> tableMap(Table table);

// One embedded file, as the generated source holds it.
struct EmbeddedTable {
  std::string_view stem;  // file name without ".txt"
  std::string_view text;
};
std::span<const EmbeddedTable> embeddedTables();

// The rows of one table file, viewing its text; the first line the reader cannot take fails it,
// naming the file and line. The embedded files are read through it.
Result<std::vector<Rule>> readTableRows(const EmbeddedTable& file);

}  // namespace qarvo
