// Reads the embedded table files into rows. A row is `N. `from` → `to``, optionally followed by
// " — " and a note; `(empty)` stands for an empty replacement; lines starting with "#" and blank
// lines are skipped. Rows must be numbered 1, 2, 3, ... so a lost or doubled row cannot slip by.
#include "engine/tables/tables.h"

#include <array>
#include <string>
#include <vector>

namespace qarvo {
namespace {

// Each entry ties a Table to the stem of its embedded file, the name that compile failures quote,
// and whether its rows are read as a character map instead of a rule list.
struct TableInfo {
  Table table;
  std::string_view stem;
  std::string_view name;
  bool isMap;
};

// Indexed by the enum's value through indexOf, so a new Table needs its row at the same position
// here; the static_assert below refuses any other order.
constexpr std::array kTables = {
    TableInfo{Table::knuRules, "knu_rules", "knuRules", false},
    TableInfo{Table::newKarenRules, "new_karen_rules", "newKarenRules", false},
    TableInfo{Table::sawKanyawRules, "saw_kanyaw_rules", "sawKanyawRules", false},
    TableInfo{Table::sawcfcrRules, "sawcfcr_rules", "sawcfcrRules", false},
    TableInfo{Table::ydnRules, "ydn_rules", "ydnRules", false},
    TableInfo{Table::kbtsRules, "kbts_rules", "kbtsRules", false},
    TableInfo{Table::sawmuRules, "sawmu_rules", "sawmuRules", false},
    TableInfo{Table::sboRules, "sbo_rules", "sboRules", false},
    TableInfo{Table::zwekabinRules, "zwekabin_rules", "zwekabinRules", false},
    TableInfo{Table::kp1Rules, "kp1_rules", "kp1Rules", false},
    TableInfo{Table::kp1ReorderRules, "kp1_reorder_rules", "kp1ReorderRules", false},
    TableInfo{Table::winInnwaMap, "wininnwa_map", "winInnwaMap", true},
    TableInfo{Table::wwinBurmeseMap, "wwin_burmese_map", "wwinBurmeseMap", true},
    TableInfo{Table::zawgyiRules, "zawgyi_rules", "zawgyiRules", false},
    TableInfo{Table::karenKbcMap, "karen_kbc_map", "karenKbcMap", true},
};

// Evaluated by the compiler alone: consteval keeps it out of the program and its coverage.
consteval bool inEnumOrder() {
  for (size_t i = 0; i < kTables.size(); ++i) {
    if (static_cast<size_t>(kTables[i].table) != i) return false;
  }
  return true;
}
static_assert(inEnumOrder(), "kTables must follow the order of enum Table");

size_t indexOf(Table table) { return static_cast<size_t>(table); }
// at() throws on an index past the array instead of reading beyond it.
const TableInfo& infoOf(Table table) { return kTables.at(indexOf(table)); }

// The separators are matched with their surrounding spaces, so a row that writes the arrow without
// them fails as a missing arrow.
constexpr std::string_view kArrow = " \u2192 ";
constexpr std::string_view kEmpty = "(empty)";
constexpr std::string_view kNote = " \u2014 ";

Failure fail(std::string_view stem, size_t line, std::string_view what) {
  return Failure{std::string(stem) + ".txt line " + std::to_string(line) + ": " +
                 std::string(what)};
}

// Takes "`...`" from the front of rest; the notation writes a backquote as \u0060, so the next
// backquote closes the field.
bool takeQuoted(std::string_view& rest, std::string_view& field) {
  // On failure rest is left as it was; for rest "`ab` → `c`" the field is "ab" and rest becomes "
  // → `c`".
  if (rest.empty() || rest.front() != '`') return false;
  const size_t close = rest.find('`', 1);
  if (close == std::string_view::npos) return false;
  field = rest.substr(1, close - 1);
  rest.remove_prefix(close + 1);
  return true;
}

}  // namespace

Result<std::vector<Rule>> readTableRows(const EmbeddedTable& file) {
  std::vector<Rule> rows;
  std::string_view text = file.text;
  size_t lineNo = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is taken whole; lineNo counts skipped lines too, so a failure
    // names the file's real line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    // Files saved with CRLF endings read the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    // The number expected comes from the rows kept so far: after two rows the line must start with
    // "3. ", so a skipped or repeated number fails here.
    const std::string expected = std::to_string(rows.size() + 1) + ". ";
    if (!line.starts_with(expected)) return fail(file.stem, lineNo, "expected row " + expected);
    std::string_view rest = line.substr(expected.size());
    Rule rule;
    if (!takeQuoted(rest, rule.from))
      return fail(file.stem, lineNo, "pattern is not in backquotes");
    if (!rest.starts_with(kArrow)) return fail(file.stem, lineNo, "missing arrow");
    rest.remove_prefix(kArrow.size());
    // The "(empty)" word is tried before a quoted field and leaves rule.to as an empty view.
    if (rest.starts_with(kEmpty)) {
      rule.to = {};
      rest.remove_prefix(kEmpty.size());
    } else if (!takeQuoted(rest, rule.to)) {
      return fail(file.stem, lineNo, "replacement is not in backquotes");
    }
    // After the replacement only the end of the line or a note may follow.
    if (!rest.empty() && !rest.starts_with(kNote))
      return fail(file.stem, lineNo, "text after the row");
    // Rows are views into file.text, so they stay valid only as long as that text.
    rows.push_back(rule);
  }
  return rows;
}

namespace {

struct ReadTables {
  std::array<std::vector<Rule>, kTables.size()> rules;
  std::array<std::vector<MapEntry>, kTables.size()> maps;
};

const ReadTables& readTables() {
  // A function-local static: all files are read on the first call, once, and later calls return
  // the same rows.
  static const ReadTables kReadTables = [] {
    ReadTables read;
    for (size_t i = 0; i < kTables.size(); ++i) {
      const EmbeddedTable* file = nullptr;
      for (const auto& embedded : embeddedTables()) {
        // Each table is looked up by stem across all embedded files; when two share a stem, the
        // later one is kept.
        if (embedded.stem == kTables[i].stem) file = &embedded;
      }
      if (file == nullptr) builtInTableFault(std::string(kTables[i].stem) + ".txt is not embedded");
      read.rules[i] = builtIn(readTableRows(*file));
      if (kTables[i].isMap) {
        // Map files use the same row syntax; their pattern and replacement become key and value,
        // and the rule slot is cleared, so each table fills exactly one of the two arrays.
        for (const Rule& row : read.rules[i]) read.maps[i].push_back({row.from, row.to});
        read.rules[i].clear();
      }
    }
    return read;
  }();
  return kReadTables;
}

}  // namespace

std::string_view tableName(Table table) { return infoOf(table).name; }

RuleList tableRules(Table table) {
  // The kind is checked before the read, so asking for the wrong kind is reported as a fault.
  if (infoOf(table).isMap) builtInTableFault(std::string(tableName(table)) + " is a map");
  return readTables().rules[indexOf(table)];
}

std::span<const MapEntry> tableMap(Table table) {
  if (!infoOf(table).isMap) builtInTableFault(std::string(tableName(table)) + " is a rule list");
  return readTables().maps[indexOf(table)];
}

}  // namespace qarvo
