// The page's files, compiled into the program Brotli-compressed, and the script hashes its content
// security policy lists. The generator in tools/ writes the data; this header is the record it
// fills and the four operations the shell performs on it. Nothing is read from disk at run time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "config/policy_hash.h"

namespace qarvo {

struct AssetEntry {
  std::string_view assetPath;            // "/fonts/KarenKBC-Unicode.ttf"
  std::span<const std::uint8_t> stored;  // one Brotli stream
};

struct PageScriptHashes {
  std::string_view pagePath;  // "/index.html"
  std::span<const PolicyHash> hashes;
};

struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

// A perfect hash map: every key lands in its own slot under `hashKey` and `displacements`.
template <class Entry>
struct PerfectHashMap {
  std::uint64_t hashKey = 0;
  std::span<const Displacement> displacements;  // D pairs; none means the map is empty
  std::span<const Entry> entries;               // N entries in slot order
};

struct EmbeddedAssetTable {
  PerfectHashMap<AssetEntry> assets;
  std::span<const PolicyHash> scriptHashes;  // one per ".js" asset
  PerfectHashMap<PageScriptHashes> pageScriptHashes;
};

// The table this program was built with (generated from the page build).
const EmbeddedAssetTable& builtAssetTable();

// Runs once after the windows exist; there is nothing to prepare.
void setup(const EmbeddedAssetTable& table);

// The unpacked bytes of the asset at `key` ("/index.html"); nothing when there is no such key or
// its stream does not decode. Decompresses on every call.
std::optional<std::vector<std::uint8_t>> get(const EmbeddedAssetTable& table, std::string_view key);

// Every entry in slot order, still compressed.
void walk(
    const EmbeddedAssetTable& table,
    const std::function<void(std::string_view path, std::span<const std::uint8_t> stored)>& visit);

// The global script hashes, then the page's own inline-script hashes when `pagePath` is a page.
std::vector<PolicyHash> policyHashes(const EmbeddedAssetTable& table, std::string_view pagePath);

}  // namespace qarvo
