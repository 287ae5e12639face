// Finds a hash key and displacement pairs under which every key lands in a slot of its own, for
// the lookup the shell performs (assets/perfect_hash.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/embedded_asset_table.h"

namespace qarvo::tools {

struct PerfectHashLayout {
  std::uint64_t hashKey = 0;
  std::vector<Displacement> displacements;  // empty for no keys
  std::vector<std::size_t> slotKeys;        // slot → index into the keys
};

// About five keys share a displacement pair. Throws if no key works (keys must be distinct).
PerfectHashLayout searchPerfectHash(const std::vector<std::string>& keys);

}  // namespace qarvo::tools
