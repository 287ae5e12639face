// The pieces of a perfect-hash lookup that the generator shares with the table: the three 32-bit
// values a key hashes to, and the slot a displacement pair sends them to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/embedded_asset_table.h"

namespace qarvo {

struct PerfectHashProbe {
  std::uint32_t g;   // picks the displacement pair
  std::uint32_t f1;  // scaled by d1
  std::uint32_t f2;  // added as it is
};

PerfectHashProbe perfectHashProbe(std::uint64_t hashKey, std::string_view key);
std::uint32_t perfectHashSlotOf(const PerfectHashProbe& probe, Displacement d,
                                std::size_t entryCount);

// The one slot where `key` can be; the caller still compares that slot's key with it.
std::optional<std::size_t> perfectHashSlot(std::uint64_t hashKey,
                                           std::span<const Displacement> displacements,
                                           std::size_t entryCount, std::string_view key);

}  // namespace qarvo
