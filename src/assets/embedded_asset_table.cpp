/*
 * Looks up embedded assets and per-page script hashes through perfect hash maps, and decompresses
 * an asset's Brotli stream on request. Each lookup hashes the key to its one possible slot and
 * then compares that slot's stored key, so an absent key returns nothing.
 */
#include "assets/embedded_asset_table.h"

#include <brotli/decode.h>

#include <memory>

#include "assets/perfect_hash.h"

namespace qarvo {

namespace {

// One hash, one displacement, one comparison: a key that is not in the map is never taken for the
// one that occupies its slot.
template <class Entry, class KeyOf>
const Entry* find(const PerfectHashMap<Entry>& map, std::string_view key, KeyOf keyOf) {
  auto slot = perfectHashSlot(map.hashKey, map.displacements, map.entries.size(), key);
  if (!slot) return nullptr;
  const Entry& entry = map.entries[*slot];
  return keyOf(entry) == key ? &entry : nullptr;
}

constexpr size_t kPiece = 4096;

std::optional<std::vector<std::uint8_t>> unpack(std::span<const std::uint8_t> stored) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  // The compressed size is only a starting capacity; the output grows as pieces are appended.
  out.reserve(stored.size());
  std::uint8_t piece[kPiece];
  const std::uint8_t* in = stored.data();
  size_t inLeft = stored.size();
  // Each pass decodes into the 4096-byte piece and appends what was written; the loop repeats only
  // while the decoder reports it needs more output room.
  for (;;) {
    std::uint8_t* next = piece;
    size_t outLeft = kPiece;
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(decoder.get(), &inLeft, &in, &outLeft, &next, nullptr);
    out.insert(out.end(), piece, next);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean it is not the stream the generator wrote.
      if (inLeft != 0) return std::nullopt;
      return out;
    }
    // All input is supplied at once, so NEEDS_MORE_INPUT means the stream ended early; it and
    // decoder errors both give nothing.
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace

void setup(const EmbeddedAssetTable&) {}

std::optional<std::vector<std::uint8_t>> get(const EmbeddedAssetTable& table,
                                             std::string_view key) {
  const AssetEntry* entry =
      find(table.assets, key, [](const AssetEntry& e) { return e.assetPath; });
  if (!entry) return std::nullopt;
  return unpack(entry->stored);
}

void walk(const EmbeddedAssetTable& table,
          const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) {
  for (const AssetEntry& e : table.assets.entries) visit(e.assetPath, e.stored);
}

std::vector<PolicyHash> policyHashes(const EmbeddedAssetTable& table, std::string_view pagePath) {
  // Global hashes come first, followed by the page's own when its path is in the page map; an
  // unknown page gets only the globals.
  std::vector<PolicyHash> hashes(table.scriptHashes.begin(), table.scriptHashes.end());
  const PageScriptHashes* page =
      find(table.pageScriptHashes, pagePath, [](const PageScriptHashes& p) { return p.pagePath; });
  if (page) hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  return hashes;
}

}  // namespace qarvo
