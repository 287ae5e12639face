// CompiledRuleData, private to the engine: one row's program and replacement, the hints that let
// applyRules skip it, and, on the first row of a run of per-character substitutions, the run
// compiled into one lookup table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/char_scan.h"
#include "engine/pattern_program.h"
#include "engine/presence.h"
#include "engine/replacement.h"
#include "engine/rules.h"

namespace qarvo {

// Consecutive rows that each replace single characters with fixed text, where no row's
// replacement holds a character a later row of the run matches: applying them one after the
// other equals one pass that replaces each character by the text of the first row naming it.
struct SubstitutionRun {
  std::vector<const CompiledRuleData*> members;  // the rows, in order, as compiled
  char32_t lo = 0;
  std::vector<int32_t> slot;  // per character from lo: index into values, or -1
  std::vector<std::u32string> values;
  PresenceNeed need;  // the characters any row of the run matches
  // When the run's characters make up a few ranges, they are searched for (`scan`) and replaced
  // one by one; otherwise the whole text goes through the table, packed when possible.
  ScanSet scan;
  // The same table in a form applied without branches, when the span is small and no value is
  // longer than four characters: per character from lo, and in one last entry for every
  // character outside the span, the output padded with zeros and its length. The last entry is
  // all zeros and the character itself is put in its place.
  bool packed = false;
  std::vector<std::array<char32_t, 4>> packedValue;
  std::vector<uint8_t> packedLength;
};

struct CompiledRuleData {
  std::string where;  // "knuRules row 17", for errors raised while the row is applied
  Program program;
  Replacement to;
  std::vector<PresenceNeed> required;
  std::shared_ptr<const SubstitutionRun> run;  // set on the first row of a run
};

}  // namespace qarvo
