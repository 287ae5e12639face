// All Kp1 patterns are compiled once and reused by every call.
#include "engine/kp1.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/rules.h"
#include "engine/tables/tables.h"

namespace qarvo {
namespace {

constexpr char32_t kVowelSignE = 0x1031;

bool isConsonant(char32_t c) { return c >= 0x1000 && c <= 0x1021; }

// The reordering row that runs once more at the end: rows after it can form its sequence again.
// It is found by its number and checked by its text, so that a row added or removed before it
// cannot silently make another row run again.
constexpr size_t kRepeatedReorderRow = 10;
constexpr Rule kRepeatedReorderRule = {R"(([\u1000-\u1021])\u103E\u103B\u103A\u1015\u102E)",
                                       R"($1\u103E\u103A\u1015\u103C\u102E)"};

RuleList repeatedReorderRow(RuleList reorder) {
  const auto same = [](const Rule& a, const Rule& b) { return a.from == b.from && a.to == b.to; };
  if (reorder.size() < kRepeatedReorderRow ||
      !same(reorder[kRepeatedReorderRow - 1], kRepeatedReorderRule)) {
    builtInTableFault(std::string(tableName(Table::kp1ReorderRules)) + " row " +
                      std::to_string(kRepeatedReorderRow) + " is not the row that runs again");
  }
  return reorder.subspan(kRepeatedReorderRow - 1, 1);
}

struct Kp1Rules {
  CompiledRules keys;
  CompiledRules reorder;
  CompiledRules finalRow;
};

const Kp1Rules& kp1() {
  static const Kp1Rules kRules = [] {
    const RuleList reorder = tableRules(Table::kp1ReorderRules);
    return Kp1Rules{
        builtIn(compileRules(tableRules(Table::kp1Rules), tableName(Table::kp1Rules))),
        builtIn(compileRules(reorder, tableName(Table::kp1ReorderRules))),
        builtIn(compileRules(repeatedReorderRow(reorder), "kp1FinalReplacement")),
    };
  }();
  return kRules;
}

}  // namespace

// Repeating the replacement pass by pass costs one pass over the whole text per step a U+1031
// moves, which is quadratic for a long run of typed "a" keys. Its end result has a closed form:
// only U+1031 and consonants swap, so every maximal run of them settles on its own, and in the
// settled run the consonants keep their order, the first one stands at the start of the run and
// each later one stands where it was typed or two places after the one before it, whichever is
// further left (a consonant that moved has exactly one U+1031 before it, as it can only have
// moved over a U+1031 not preceded by a consonant).
std::u32string placeVowelSignE(std::u32string text) {
  std::vector<std::pair<size_t, char32_t>> placed;
  for (size_t start = 0; start < text.size();) {
    if (text[start] != kVowelSignE && !isConsonant(text[start])) {
      ++start;
      continue;
    }
    size_t end = start;
    placed.clear();
    size_t next = start;  // the leftmost place the next consonant may take
    for (; end < text.size() && (text[end] == kVowelSignE || isConsonant(text[end])); ++end) {
      if (text[end] == kVowelSignE) continue;
      const size_t at = std::min(end, next);
      placed.emplace_back(at, text[end]);
      next = at + 2;
    }
    std::fill(text.begin() + start, text.begin() + end, kVowelSignE);
    for (const auto& [at, consonant] : placed) text[at] = consonant;
    start = end;
  }
  return text;
}

Result<std::u32string> convertKp1(std::u32string_view text) {
  if (text.empty()) return std::u32string();
  const Kp1Rules& rules = kp1();
  auto keyed = applyRules(rules.keys, std::u32string(text));
  if (!keyed) return keyed;
  auto reordered = applyRules(rules.reorder, placeVowelSignE(std::move(*keyed)));
  if (!reordered) return reordered;
  return applyRules(rules.finalRow, std::move(*reordered));
}

}  // namespace qarvo
