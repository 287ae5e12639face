/*
 * Maps a key to its single candidate slot: SipHash-1-3 of the key under the table's hash key gives
 * three 32-bit values, the first picks a displacement pair and the other two are combined with it
 * modulo the entry count.
 */
#include "assets/perfect_hash.h"

#include "assets/embedded_asset_table.h"
#include "assets/siphash.h"

namespace qarvo {

PerfectHashProbe perfectHashProbe(std::uint64_t hashKey, std::string_view key) {
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  SipHash128 h = sipHash13(0, hashKey, bytes);
  return {std::uint32_t(h.h1 >> 32), std::uint32_t(h.h1), std::uint32_t(h.h2)};
}

std::uint32_t perfectHashSlotOf(const PerfectHashProbe& probe, Displacement d,
                                std::size_t entryCount) {
  // For f1=3, f2=5, d1=2, d2=7 and 4 entries: 7 + 6 + 5 = 18, giving slot 2.
  std::uint32_t mixed = d.d2 + probe.f1 * d.d1 + probe.f2;  // wraps modulo 2^32
  return std::uint32_t(mixed % entryCount);
}

std::optional<std::size_t> perfectHashSlot(std::uint64_t hashKey,
                                           std::span<const Displacement> displacements,
                                           std::size_t entryCount, std::string_view key) {
  if (displacements.empty() || entryCount == 0) return std::nullopt;
  PerfectHashProbe probe = perfectHashProbe(hashKey, key);
  return perfectHashSlotOf(probe, displacements[probe.g % displacements.size()], entryCount);
}

}  // namespace qarvo
