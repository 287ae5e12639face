// Completing the configured policy for one page response.
#include <gtest/gtest.h>

#include <regex>

#include "serve/policy_completion.h"

namespace qarvo {
namespace {

const std::string kScriptPh(kScriptNoncePlaceholder);
const std::string kStylePh(kStyleNoncePlaceholder);

// Wraps each expression as a script-kind policy hash.
std::vector<PolicyHash> scripts(std::initializer_list<std::string_view> expressions) {
  std::vector<PolicyHash> out;
  for (auto e : expressions) out.push_back({PolicyHashKind::script, e});
  return out;
}

// Nonces vary; the test compares with every nonce written as N.
std::string masked(const std::string& s) {
  // Nonces are up to 20 decimal digits. Replacing each with N leaves the rest of the policy
  // comparable.
  return std::regex_replace(s, std::regex("nonce-[0-9]{1,20}'"), "nonce-N'");
}

TEST(ContentSecurityPolicy, ConfiguredTextAdmitsTheEngineAndTheBridge) {
  // Pins the configured policy text, so any change to it has to be made here too.
  EXPECT_EQ(kContentSecurityPolicy,
            "default-src 'self'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self'; "
            "worker-src 'self'; connect-src ipc: http://qarvo-ipc.localhost");
}

// Each case gives a page, a policy, what completion is turned off for, and the hashes to add.
// Completion appends to an existing directive or creates a missing one starting with 'self'.
// Nonces for placeholders come before the digests, blank and empty parts are dropped with no
// trailing ';', and turning completion off for script-src still completes style-src.
TEST(ContentSecurityPolicy, CompletionCases) {
  const std::string base = "default-src 'self'; script-src 'self' 'unsafe-inline'";
  struct Case {
    const char* name;
    std::string page, policy;
    DisablePolicyCompletion disable;
    std::vector<PolicyHash> hashes;
    std::string wantPage, wantPolicy;
  } cases[] = {
      {"nothing to add leaves the policy as it was", "<p>", base, false, {}, "<p>", base},
      {"digests after the existing sources, 'self' not repeated", "<p>", base, false,
       scripts({"'sha256-a'", "'sha256-b'"}), "<p>",
       "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-a' 'sha256-b'"},
      {"a missing script-src starts with 'self'", "<p>", "default-src 'none'", false,
       scripts({"'sha256-a'"}), "<p>", "default-src 'none'; script-src 'self' 'sha256-a'"},
      {"style placeholders get nonces in order, style-src is made",
       "<style nonce=\"" + kStylePh + "\"><style nonce=\"" + kStylePh + "\">",
       base,
       false,
       {},
       "<style nonce=\"N\"><style nonce=\"N\">",
       base + "; style-src 'self' 'nonce-N' 'nonce-N'"},
      {"script placeholders come before the digests", "<script nonce=\"" + kScriptPh + "\">", base,
       false, scripts({"'sha256-a'"}), "<script nonce=\"N\">",
       "default-src 'self'; script-src 'self' 'unsafe-inline' 'nonce-N' 'sha256-a'"},
      {"style digests go to style-src",
       "<p>",
       base,
       false,
       {{PolicyHashKind::style, "'sha256-s'"}},
       "<p>",
       base + "; style-src 'self' 'sha256-s'"},
      {"completion disabled for everything", "<style nonce=\"" + kStylePh + "\">", base, true,
       scripts({"'sha256-a'"}), "<style nonce=\"" + kStylePh + "\">", base},
      {"completion disabled for script-src only", "<style nonce=\"" + kStylePh + "\">", base,
       std::vector<std::string>{"script-src"}, scripts({"'sha256-a'"}), "<style nonce=\"N\">",
       base + "; style-src 'self' 'nonce-N'"},
      {"blank and empty parts are skipped, no closing ';'",
       "<p>",
       " default-src 'self' ;; img-src data: ;",
       false,
       {},
       "<p>",
       "default-src 'self'; img-src data:"},
      {"malformed UTF-8 is replaced",
       "a\xff"
       "b",
       base,
       false,
       {},
       "a\xEF\xBF\xBD"
       "b",
       base},
  };
  for (const Case& c : cases) {
    CompletedPage out = completePolicy(c.page, c.policy, c.disable, c.hashes);
    // In the page the nonce appears as nonce="digits", not as a policy source, so it is masked
    // with its own pattern.
    EXPECT_EQ(std::regex_replace(out.pageText, std::regex("nonce=\"[0-9]{1,20}\""), "nonce=\"N\""),
              c.wantPage)
        << c.name;
    EXPECT_EQ(masked(out.policy), c.wantPolicy) << c.name;
  }
}

TEST(ContentSecurityPolicy, EachPlaceholderGetsItsOwnNonceListedInOrder) {
  // The page holds two style placeholders to show each one gets its own nonce.
  std::string page = "<style nonce=\"" + kStylePh + "\"></style><style nonce=\"" + kStylePh + "\">";
  CompletedPage out = completePolicy(page, "style-src 'self'", false, {});
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      out.pageText, m, std::regex("<style nonce=\"([0-9]+)\"></style><style nonce=\"([0-9]+)\">")));
  // The two nonces must differ, and the policy must list them in page order.
  EXPECT_NE(m[1], m[2]);
  EXPECT_EQ(out.policy, "style-src 'self' 'nonce-" + m[1].str() + "' 'nonce-" + m[2].str() + "'");
  // A nonce never starts with a zero unless it is the single digit 0.
  EXPECT_FALSE(m[1].str().starts_with("0") && m[1].length() > 1);
}

}  // namespace
}  // namespace qarvo
