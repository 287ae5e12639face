// The embedded table as the fixture page builds it: lookups, decompression, hashes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assets/embedded_asset_table.h"
#include "assets/perfect_hash.h"
#include "assets/siphash.h"

namespace qarvo {
namespace {

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// Builds the bytes 0, 1, ..., n-1 that serve as the test messages.
std::vector<std::uint8_t> range(int n) {
  std::vector<std::uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(std::uint8_t(i));
  return v;
}

TEST(SipHash, MatchesTheReferenceVectorsOfItsTwoFourForm) {
  // Key 00..0f, messages 00..(n-1); output words little-endian, h1 first.
  std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  struct Case {
    int length;
    std::uint64_t h1, h2;
  } cases[] = {{0, 0xe6a825ba047f81a3ull, 0x930255c71472f66dull},
               {1, 0x44af996bd8c187daull, 0x45fc229b11597634ull}};
  for (const Case& c : cases) {
    // The template arguments are the compression and finalization round counts, here two and four.
    SipHash128 h = sipHash128<2, 4>(k0, k1, range(c.length));
    EXPECT_EQ(h.h1, c.h1) << c.length;
    EXPECT_EQ(h.h2, c.h2) << c.length;
  }
}

// Lookup matches the whole path byte for byte: a missing leading slash, a trailing space, a case
// difference, a prefix such as "/index.htm" or a folder name such as "/fonts" all miss.
TEST(AssetTable, FindsExactlyTheKeysOfThePageFolder) {
  const EmbeddedAssetTable& table = builtAssetTable();
  struct Case {
    const char* key;
    bool found;
  } cases[] = {{"/index.html", true},
               {"/fonts/KarenKBC-Unicode.ttf", true},
               {"/assets/page.js", true},
               {"/licenses/zawgyi-rules-LICENSE.md", true},
               {"index.html", false},
               {"/", false},
               {"", false},
               {"/index.htm", false},
               {"/index.html ", false},
               {"/Index.html", false},
               {"/fonts", false}};
  for (const Case& c : cases) EXPECT_EQ(get(table, c.key).has_value(), c.found) << c.key;
  EXPECT_EQ(table.assets.entries.size(), 15u);
  // Fifteen entries give (15 + 4) / 5 = 3 displacements. The page script hash map has at most five
  // keys, so it needs one.
  EXPECT_EQ(table.assets.displacements.size(), 3u);  // one pair per five keys
  EXPECT_EQ(table.pageScriptHashes.displacements.size(), 1u);
}

TEST(AssetTable, UnpacksWhatTheFolderHolds) {
  const EmbeddedAssetTable& table = builtAssetTable();
  EXPECT_EQ(text(get(table, "/assets/page.js")), "export const page = \"main\";\n");
  // Paths that name the same content decode to identical bytes, checked here for the not-found
  // page and the favicon.
  EXPECT_EQ(text(get(table, "/404.html")), text(get(table, "/_not-found.html")));
  EXPECT_EQ(text(get(table, "/favicon.ico")), text(get(table, "/assets/favicon.0a1b2c.ico")));
  EXPECT_NE(text(get(table, "/index.html")).find("<div id=\"root\">Ready</div>"),
            std::string::npos);
}

// Each path gets its last character swapped for every letter, and only variants that hash to the
// same slot as the original are checked. Those are the ones where the lookup itself must compare
// the stored path to refuse them. The count then shows that at least one such variant existed.
TEST(AssetTable, AKeyOneByteOffTheKeyInItsSlotIsNotFound) {
  const EmbeddedAssetTable& table = builtAssetTable();
  // Search for a near miss of each key that hashes to that key's own slot.
  int checked = 0;
  for (const AssetEntry& e : table.assets.entries) {
    auto home = perfectHashSlot(table.assets.hashKey, table.assets.displacements,
                                table.assets.entries.size(), e.assetPath);
    for (char c = 'a'; c <= 'z'; ++c) {
      std::string near(e.assetPath);
      near.back() = c;
      if (near == e.assetPath) continue;
      if (perfectHashSlot(table.assets.hashKey, table.assets.displacements,
                          table.assets.entries.size(), near) == home) {
        EXPECT_FALSE(get(table, near).has_value()) << near;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(AssetTable, PolicyHashesAreTheScriptsThenThePagesOwn) {
  const EmbeddedAssetTable& table = builtAssetTable();
  // Every path gets the hashes of the three .js files. An HTML page adds one hash per inline
  // script, giving six for /index.html, while a script or an unknown path gets only the three.
  auto page = policyHashes(table, "/index.html");
  ASSERT_EQ(page.size(), 3u + 3u);  // three .js files, three inline scripts
  EXPECT_EQ(policyHashes(table, "/assets/page.js").size(), 3u);
  EXPECT_EQ(policyHashes(table, "/nowhere.html").size(), 3u);
  std::set<std::string_view> distinct;
  for (const PolicyHash& h : page) {
    EXPECT_EQ(h.kind, PolicyHashKind::script);
    // Each expression is 53 characters: 8 for "'sha256-", 44 of base64 and the closing quote.
    EXPECT_EQ(h.expression.size(), 53u);
    EXPECT_TRUE(h.expression.starts_with("'sha256-") && h.expression.ends_with("='"));
    distinct.insert(h.expression);
  }
  EXPECT_EQ(distinct.size(), page.size());
  // The not-found page under both names has its own three.
  EXPECT_EQ(policyHashes(table, "/404.html").size(), 6u);
  // Both not-found names hold the same page, so their sixth hash, the page's own script, is the
  // same.
  EXPECT_EQ(policyHashes(table, "/_not-found.html")[5].expression,
            policyHashes(table, "/404.html")[5].expression);
}

TEST(AssetTable, WalkVisitsEveryEntryInSlotOrder) {
  const EmbeddedAssetTable& table = builtAssetTable();
  std::vector<std::string_view> seen;
  // The visitor gets each path with its stored bytes, and the order must be that of the entries
  // array, which is slot order.
  walk(table, [&](std::string_view path, std::span<const std::uint8_t> stored) {
    seen.push_back(path);
    EXPECT_FALSE(stored.empty());
  });
  ASSERT_EQ(seen.size(), table.assets.entries.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], table.assets.entries[i].assetPath);
}

TEST(AssetTable, AStreamThatDoesNotDecodeIsNotFound) {
  const EmbeddedAssetTable& good = builtAssetTable();
  static const std::uint8_t kBroken[] = {0x1b, 0xff, 0xff, 0xff, 0x00};
  // The entries are copied so they can be altered without touching the built table.
  std::vector<AssetEntry> entries(good.assets.entries.begin(), good.assets.entries.end());
  for (AssetEntry& e : entries) {
    if (e.assetPath == "/index.html") e.stored = kBroken;
    // page.js loses its final stored byte, so its stream ends early.
    if (e.assetPath == "/assets/page.js") e.stored = e.stored.first(e.stored.size() - 1);
  }
  EmbeddedAssetTable table = good;
  // The copied table keeps its hash key and displacements, so each path still finds its slot and
  // reaches the altered bytes.
  table.assets.entries = entries;
  EXPECT_FALSE(get(table, "/index.html").has_value());
  EXPECT_FALSE(get(table, "/assets/page.js").has_value());  // truncated
  // An entry left unaltered still decodes, so one bad stream does not spoil the others.
  EXPECT_TRUE(get(table, "/404.html").has_value());
}

// A default table with no entries must answer every lookup and hash query with nothing.
TEST(AssetTable, AnEmptyMapFindsNothing) {
  EmbeddedAssetTable empty;
  EXPECT_FALSE(get(empty, "/index.html").has_value());
  EXPECT_TRUE(policyHashes(empty, "/index.html").empty());
}

}  // namespace
}  // namespace qarvo
