// The generator's parts: digests, the page rewrite and the perfect-hash search.
#include <gtest/gtest.h>

#include <set>

#include "assets/perfect_hash.h"
#include "config/content_security_policy.h"
#include "cpp_literal.h"
#include "html_rewrite.h"
#include "perfect_hash_search.h"
#include "sha256.h"

namespace qarvo::tools {
namespace {

// Hashes the input with sha256 and spells each digest byte as two lowercase hex characters, high
// nibble first, so a byte 0xe3 becomes "e3" and the 32-byte digest becomes the 64-character
// strings in the cases below.
std::string hex(std::string_view bytes) {
  auto d = sha256(bytes);
  std::string out;
  for (std::uint8_t b : d) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
  return out;
}

TEST(Sha256, MatchesTheStandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first padding block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The input's size is streamed into any failure message because the million-byte input would be
  // unreadable there, while its size names the case at once.
  for (const Case& c : cases) EXPECT_EQ(hex(c.input), c.digest) << c.input.size();
  // sha256Source gives the policy source form: the 32-byte digest as 44 base64 characters, ending
  // in one '=', between "'sha256-" and a closing quote.
  EXPECT_EQ(sha256Source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // Base64 padding: two input bytes leave one '=' and a single byte leaves two.
  EXPECT_EQ(base64("ab"), "YWI=");
  EXPECT_EQ(base64("a"), "YQ==");
}

// Each case pairs a page with its expected rewrite and inline scripts. Tag names match in any
// case, a new nonce goes right after the tag name, and an existing nonce keeps its place whatever
// its quoting or even with no value. Only scripts without a src attribute are collected (data-src
// does not count), "<scripts>" is no script element, and an unclosed script runs to the end of the
// input.
TEST(PageRewrite, MarksInlineStylesAndCollectsInlineScripts) {
  const std::string ph(kStyleNoncePlaceholder);
  struct Case {
    const char* html;
    std::string rewritten;
    std::vector<std::string> scripts;
  } cases[] = {
      {"<style>a{}</style>", "<style nonce=\"" + ph + "\">a{}</style>", {}},
      {"<STYLE media=\"x\">a{}</STYLE>", "<STYLE nonce=\"" + ph + "\" media=\"x\">a{}</STYLE>", {}},
      // A nonce already there is replaced: one nonce per element.
      {"<style nonce=\"__QARVO_STYLE_NONCE__\">a{}</style>",
       "<style nonce=\"" + ph + "\">a{}</style>",
       {}},
      {"<style media=x NONCE='old' title=t>a{}</style>",
       "<style media=x nonce=\"" + ph + "\" title=t>a{}</style>",
       {}},
      {"<style nonce>a{}</style>", "<style nonce=\"" + ph + "\">a{}</style>", {}},
      {"<script>one()</script><script src=\"/a.js\"></script><script type=module>two</script>",
       "<script>one()</script><script src=\"/a.js\"></script><script type=module>two</script>",
       {"one()", "two"}},
      // Markup inside a script, a comment or an attribute value is not an element.
      {"<script>x='<style>'</script><!-- <style></style> --><p title='<style>'>",
       "<script>x='<style>'</script><!-- <style></style> --><p title='<style>'>",
       {"x='<style>'"}},
      {"<script data-src=\"a\">z</script>", "<script data-src=\"a\">z</script>", {"z"}},
      {"<scripts>no</scripts>", "<scripts>no</scripts>", {}},
      {"<script>unclosed", "<script>unclosed", {"unclosed"}},
  };
  for (const Case& c : cases) {
    // The rewrite writes the given placeholder into each style nonce, so the expected output is
    // built from the same constant.
    RewrittenPage page = rewritePage(c.html, ph);
    EXPECT_EQ(page.html, c.rewritten) << c.html;
    EXPECT_EQ(page.inlineScripts, c.scripts) << c.html;
  }
}

// The keys are made distinct by multiplying the index by 7919. The layout holds one displacement
// per five keys, rounded up, so 1 and 3 keys give 1, 40 give 8 and 500 give 100.
TEST(PerfectHashSearch, PlacesEveryKeyInASlotOfItsOwn) {
  for (size_t n : {1u, 3u, 40u, 500u}) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < n; ++i)
      keys.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
    PerfectHashLayout layout = searchPerfectHash(keys);
    ASSERT_EQ(layout.displacements.size(), (n + 4) / 5);
    ASSERT_EQ(layout.slotKeys.size(), n);
    // slotKeys maps each slot to a key index, so a set of n distinct indices shows every key sits
    // in exactly one slot.
    std::set<size_t> used(layout.slotKeys.begin(), layout.slotKeys.end());
    EXPECT_EQ(used.size(), n);
    for (size_t slot = 0; slot < n; ++slot) {
      // Recomputing each recorded key's slot from the layout alone must land back on that slot,
      // which is what a lookup relies on.
      EXPECT_EQ(
          perfectHashSlot(layout.hashKey, layout.displacements, n, keys[layout.slotKeys[slot]]),
          slot);
    }
  }
  // No keys need no displacements, and two equal keys always hash alike, so no layout can separate
  // them and the search throws.
  EXPECT_TRUE(searchPerfectHash({}).displacements.empty());
  EXPECT_THROW(searchPerfectHash({"/a", "/a"}), std::invalid_argument);
}

// Quote, backslash, question mark, NUL and newline come out as three-digit octal escapes. The
// fixed width matters for the NUL followed by '7': "\0007" stays a NUL then a digit, where a
// shorter escape would swallow the digit. The input literal is split and given its length, 7, so
// its own NUL survives.
TEST(CppLiteral, EscapesWhatALiteralCannotHoldAsIs) {
  EXPECT_EQ(cppLiteral(std::string("a\"\\?\0"
                                   "7\n",
                                   7)),
            "\"a\\042\\134\\077\\0007\\012\"");
}

}  // namespace
}  // namespace qarvo::tools
