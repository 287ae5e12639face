// A line break is a wall for a converter when no step can match it, look at it or replace it: no
// pattern instruction accepts U+000A and no pattern holds ^ or $ (which tell the start and end of
// the whole text from those of a line), and no map has it as a key. Every match attempt then runs
// the same inside a line as inside the whole text, the line break and the text's ends being
// equally impassable; a global replacement reaches each line's start afresh, as it reaches the
// start of a text; and what one step writes into a line is all a later step sees of it.
#include "engine/line_by_line.h"

#include <array>
#include <initializer_list>
#include <map>
#include <mutex>

#include "engine/compiled_rule.h"
#include "engine/engine.h"
#include "engine/tables/char_map.h"
#include "engine/tables/tables.h"

namespace qarvo {
namespace {

constexpr char32_t kLineBreak = U'\n';

// The tables each converter runs, whatever else it does between them. Steps other than rule lists
// and maps are named beside their converter with why a line break stops them too.
struct ConverterSteps {
  std::string_view id;
  std::initializer_list<Table> ruleLists;
  std::initializer_list<Table> maps;
};

const std::array<ConverterSteps, 14> kSteps = {{
    {"knu", {Table::knuRules}, {}},
    {"newkaren", {Table::newKarenRules}, {}},
    {"sawkanyaw", {Table::sawKanyawRules}, {}},
    {"sawcfcr", {Table::sawcfcrRules}, {}},
    {"ydn", {Table::ydnRules}, {}},
    {"kbts", {Table::kbtsRules}, {}},
    {"sawmu", {Table::sawmuRules}, {}},
    {"sbo", {Table::sboRules}, {}},
    {"zwekabin", {Table::zwekabinRules}, {}},
    // Between its lists, the vowel sign is placed within runs of U+1031 and consonants, which a
    // line break ends; the last row run again is a row of the reordering list.
    {"kp1", {Table::kp1Rules, Table::kp1ReorderRules}, {}},
    {"wininnwa", {Table::zawgyiRules}, {Table::winInnwaMap}},
    {"wwinburmese", {Table::zawgyiRules}, {Table::wwinBurmeseMap}},
    {"zawgyi", {Table::zawgyiRules}, {}},
    // Its two steps that look at a neighbour need "==" or "++", or a lone medial before a
    // consonant: a line break that maps to itself is none of them.
    {"karenkbc", {}, {Table::karenKbcMap}},
}};

bool programStopsAtLineBreak(const Program& program) {
  for (const CharTest& set : program.sets) {
    if (test(set, kLineBreak)) return false;
  }
  for (const Inst& inst : program.code) {
    if (inst.op == Op::Start || inst.op == Op::End) return false;
    if (inst.op == Op::Char && inst.literal().c == kLineBreak) return false;
  }
  return true;
}

bool listStopsAtLineBreak(Table table) {
  const CompiledRules rules = builtIn(compileRules(tableRules(table), tableName(table)));
  for (const CompiledRule& rule : rules) {
    if (!programStopsAtLineBreak(rule.data->program)) return false;
  }
  return true;
}

bool mapStopsAtLineBreak(Table table) {
  return lookup(builtIn(compileCharMap(tableMap(table), tableName(table))), kLineBreak) == nullptr;
}

bool decide(const ConverterSteps& steps) {
  for (const Table list : steps.ruleLists) {
    if (!listStopsAtLineBreak(list)) return false;
  }
  for (const Table map : steps.maps) {
    if (!mapStopsAtLineBreak(map)) return false;
  }
  return true;
}

}  // namespace

Result<bool> convertsLineByLine(std::string_view id) {
  // Decided once per converter: compiling its tables again costs far more than the answer.
  static std::mutex guard;
  static std::map<std::string_view, bool> decided;
  for (const ConverterSteps& steps : kSteps) {
    if (steps.id != id) continue;
    const std::lock_guard lock(guard);
    const auto [at, fresh] = decided.try_emplace(steps.id, false);
    if (fresh) at->second = decide(steps);
    return at->second;
  }
  return unknownConverter(id);
}

}  // namespace qarvo
