// The conversion tables as data: every rule list and character map is a text file beside this
// header, embedded into the engine at build time and read into rows once, on first use. Rows keep
// the files' notation; compileRules and compileCharMap decode it.
#pragma once

#include <span>
#include <stdexcept>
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

// A table file that is missing or holds a row the reader cannot take; a build fault, not an input
// fault, so it names the file and line.
class TableError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The list's own name ("knuRules"), as PatternError messages name it.
std::string_view tableName(Table table);

RuleList tableRules(Table table);                 // a rule list; TableError for a map
std::span<const MapEntry> tableMap(Table table);  // a character map; TableError for a rule list

// One embedded file, as the generated source holds it.
struct EmbeddedTable {
  std::string_view stem;  // file name without ".txt"
  std::string_view text;
};
std::span<const EmbeddedTable> embeddedTables();

// The rows of one table file, viewing its text; the first line the reader cannot take is a
// TableError naming the file and line. The embedded files are read through it.
std::vector<Rule> readTableRows(const EmbeddedTable& file);

}  // namespace qarvo
