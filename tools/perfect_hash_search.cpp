/*
 * Searches, from a fixed seed, for a hash key under which the keys fall into about n/5 buckets,
 * each of which can be given one displacement pair that sends every key in it to a slot of its
 * own. searchPerfectHash draws candidate keys from nextCandidate and hands each one to tryKey,
 * which fills the layout only once every bucket fits.
 */
#include "perfect_hash_search.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <stdexcept>

#include "assets/perfect_hash.h"

namespace qarvo::tools {

namespace {

// A fixed sequence of candidate keys, so the same page gives the same table.
std::uint64_t nextCandidate(std::uint64_t& state) {
  // Advances the shared state by a fixed step and scrambles it, so a search seeded with 0x5eed
  // always tries the same candidates in the same order.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

bool tryKey(std::uint64_t hashKey, const std::vector<std::string>& keys, PerfectHashLayout& out) {
  // One bucket per five keys, rounded up: 12 keys give 3 buckets, and 1 key gives 1.
  size_t n = keys.size(), d = (n + 4) / 5;
  std::vector<PerfectHashProbe> probes;
  for (const std::string& k : keys) probes.push_back(perfectHashProbe(hashKey, k));
  std::vector<std::vector<size_t>> buckets(d);
  for (size_t i = 0; i < n; ++i) buckets[probes[i].g % d].push_back(i);
  std::vector<size_t> order(d);
  std::iota(order.begin(), order.end(), 0);
  // The largest buckets are placed first, while most slots are still free; stable_sort keeps equal
  // sizes in index order, so the result stays repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

  const size_t kUnused = SIZE_MAX;
  std::vector<size_t> slots(n, kUnused);
  std::vector<Displacement> displacements(d);
  for (size_t b : order) {
    bool placed = false;
    // Tries all n by n pairs; an empty bucket fits at once and keeps {0, 0}.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        std::vector<std::uint32_t> taken;
        bool fits = true;
        for (size_t key : buckets[b]) {
          std::uint32_t slot = perfectHashSlotOf(probes[key], {d1, d2}, n);
          // The taken list catches two keys of the same bucket that land on one slot before
          // anything is written.
          if (slots[slot] != kUnused ||
              std::find(taken.begin(), taken.end(), slot) != taken.end()) {
            fits = false;
            break;
          }
          taken.push_back(slot);
        }
        if (!fits) continue;
        for (size_t i = 0; i < taken.size(); ++i) slots[taken[i]] = buckets[b][i];
        displacements[b] = {d1, d2};
        placed = true;
      }
    }
    // A single bucket with no fitting pair rejects this hash key, and the caller moves on to the
    // next one.
    if (!placed) return false;
  }
  out = {hashKey, std::move(displacements), std::move(slots)};
  return true;
}

}  // namespace

PerfectHashLayout searchPerfectHash(const std::vector<std::string>& keys) {
  if (keys.empty()) return {};
  // Equal keys would always ask for the same slot, so they are rejected before any search.
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) {
    throw std::invalid_argument("duplicate keys");
  }
  std::uint64_t state = 0x5eed;
  PerfectHashLayout layout;
  for (int attempt = 0; attempt < 100000; ++attempt) {
    if (tryKey(nextCandidate(state), keys, layout)) return layout;
  }
  throw std::runtime_error("no perfect hash found");
}

}  // namespace qarvo::tools
