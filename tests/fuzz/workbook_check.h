// What a converted workbook's worksheets and shared string table must say, worked out from the
// source apart from the conversion: which cells convert (none computed, covered by a merged
// range, linked to an outside target or in a table's header or totals rows), what each converted
// text, inline string and shared string item becomes (every run naming the family), that a cell
// left alone still shows its source text, and that all else reads back as it was.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qarvo::fuzz {

struct WorkbookParts {
  const std::map<std::string, std::string>& before;  // part name -> bytes, folders left out
  const std::map<std::string, std::string>& after;
  std::vector<std::string> sheets;  // the worksheets the workbook lists
  std::string strings;              // the shared string part, or empty
  std::string styles;               // the style part, or empty
  std::string id;                   // the converter
};

void checkWorkbookTexts(const WorkbookParts& w);

}  // namespace qarvo::fuzz
