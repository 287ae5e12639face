// Requests of the asset protocol against the fixture page, under the program's own configuration.
#include "serve/serve_asset.h"

#include <gtest/gtest.h>

#include <regex>

#include "assets/embedded_asset_table.h"
#include "config/content_security_policy.h"
#include "config/origins.h"
#include "config/shell_config.h"

namespace qarvo {
namespace {

// Held as std::string so addresses can be built with +.
const std::string kOrigin(kAssetOrigin);

// Returns the first header with exactly this name; "<absent>" lets a missing header be asserted
// with EXPECT_EQ.
std::string header(const ServedAsset& r, std::string_view name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return "<absent>";
}

std::string body(const ServedAsset& r) { return {r.body.begin(), r.body.end()}; }

std::string stored(std::string_view key) {
  auto bytes = get(builtAssetTable(), key);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// Builds the program's configuration unless a test passes its own.
ServedAsset serve(std::string_view address, const ShellConfig& config = buildShellConfig()) {
  return serveAsset(builtAssetTable(), config, address, kOrigin);
}

// Query and fragment are dropped, in either order ("#part?x=1" loses everything after the "#"); a
// percent escape such as %66 and a backslash or %5C are decoded before lookup, "//" and "."
// collapse, but ".." is not resolved and falls back to the page, as do another origin, a folder
// and a broken escape.
TEST(ServeAsset, FindsEachAddressByItsFallbackChain) {
  struct Case {
    std::string address;
    const char* served;  // the table key whose content comes back
    const char* type;
  } cases[] = {
      {kOrigin, "/index.html", "text/html"},
      {kOrigin + "/", "/index.html", "text/html"},
      {kOrigin + "/index.html", "/index.html", "text/html"},
      {kOrigin + "/index.html?v=1#top", "/index.html", "text/html"},
      {kOrigin + "/index.html#part?x=1", "/index.html", "text/html"},
      {"http://elsewhere/fonts/KarenKBC-Unicode.ttf", "/index.html", "text/html"},
      {kOrigin + "/fonts/KarenKBC-Unicode.ttf", "/fonts/KarenKBC-Unicode.ttf",
       "application/font-sfnt"},
      {kOrigin + "/%66onts/KarenKBC-Unicode.ttf", "/fonts/KarenKBC-Unicode.ttf",
       "application/font-sfnt"},
      {kOrigin + "/fonts%5CKarenKBC-Unicode.ttf", "/fonts/KarenKBC-Unicode.ttf",
       "application/font-sfnt"},
      {kOrigin + "/fonts\\KarenKBC-Unicode.ttf", "/fonts/KarenKBC-Unicode.ttf",
       "application/font-sfnt"},
      {kOrigin + "//fonts/./KarenKBC-Unicode.ttf", "/fonts/KarenKBC-Unicode.ttf",
       "application/font-sfnt"},
      {kOrigin + "/fonts/../fonts/KarenKBC-Unicode.ttf", "/index.html", "text/html"},
      {kOrigin + "/../index.txt", "/index.html", "text/html"},
      {kOrigin + "/fonts/", "/index.html", "text/html"},
      {kOrigin + "/qarvo-icon.svg", "/qarvo-icon.svg", "image/svg+xml"},
      {kOrigin + "/favicon.ico?v=3", "/favicon.ico", "image/vnd.microsoft.icon"},
      {kOrigin + "/assets/page.css", "/assets/page.css", "text/css"},
      {kOrigin + "/assets/page.js", "/assets/page.js", "text/javascript"},
      {kOrigin + "/wasm/qarvo_engine.mjs", "/wasm/qarvo_engine.mjs", "text/javascript"},
      {kOrigin + "/wasm/qarvo_engine.wasm", "/wasm/qarvo_engine.wasm", "application/wasm"},
      {kOrigin + "/index.txt", "/index.txt", "text/plain"},
      {kOrigin + "/licenses/zawgyi-rules-LICENSE.md", "/licenses/zawgyi-rules-LICENSE.md",
       "text/html"},
      // Not in the table: the application page, recognised as HTML before the extension counts.
      {kOrigin + "/assets/missing.js", "/index.html", "text/html"},
      {kOrigin + "/%E2%82", "/index.html", "text/html"},
  };
  // Every 200 response begins with the origin header and then Content-Type; pages add only a
  // policy (3 headers), other assets add a policy and nosniff (4).
  for (const Case& c : cases) {
    ServedAsset r = serve(c.address);
    EXPECT_EQ(r.status, 200) << c.address;
    ASSERT_GE(r.headers.size(), 2u) << c.address;
    EXPECT_EQ(r.headers[0].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(r.headers[0].second, kOrigin);
    EXPECT_EQ(r.headers[1].first, "Content-Type");
    EXPECT_EQ(r.headers[1].second, c.type) << c.address;
    EXPECT_EQ(body(r), stored(c.served)) << c.address;  // the application page has no placeholder
    bool page = std::string_view(c.served).ends_with(".html");
    EXPECT_EQ(r.headers.size(), page ? 3u : 4u) << c.address;
  }
}

// Any response but the page, framed or opened as a document by page script, may run nothing and
// reach nothing; a script keeps the page's rules for when it runs as a worker. Every asset of the
// table, and a miss.
TEST(ServeAsset, EveryResponseCarriesAPolicyAndAssetsAreNeverSniffed) {
  const ShellConfig config = buildShellConfig();
  std::vector<std::string> addresses;
  // Collects the address of every key in the table.
  walk(builtAssetTable(), [&](std::string_view path, std::span<const std::uint8_t>) {
    addresses.push_back(kOrigin + std::string(path));
  });
  // Guards against an almost empty table, which would make the loop prove little.
  ASSERT_GT(addresses.size(), 10u);
  for (const std::string& address : addresses) {
    ServedAsset r = serve(address);
    const std::string policy = header(r, "Content-Security-Policy");
    const std::string type = header(r, "Content-Type");
    // A page gets the completed page policy and no nosniff header.
    if (address.ends_with(".html")) {
      EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << address;
      EXPECT_EQ(header(r, "X-Content-Type-Options"), "<absent>") << address;
      continue;
    }
    EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff") << address;
    // Scripts get the configured policy unchanged; every other asset gets kAssetPolicy.
    if (type == "text/javascript") {
      EXPECT_EQ(policy, *config.contentSecurityPolicy) << address;
    } else {
      EXPECT_EQ(policy, kAssetPolicy) << address << " " << type;
    }
  }
  // A miss against an empty table still carries the asset policy and nosniff.
  EmbeddedAssetTable empty;
  ServedAsset miss = serveAsset(empty, config, kOrigin + "/x", kOrigin);
  EXPECT_EQ(header(miss, "Content-Security-Policy"), kAssetPolicy);
  EXPECT_EQ(header(miss, "X-Content-Type-Options"), "nosniff");
}

// The page's script-src is the configured sources followed by each hash expression of
// "/index.html", in the order policyHashes returns them.
TEST(ServeAsset, PagesCarryTheCompletedPolicy) {
  ServedAsset index = serve(kOrigin + "/");
  ASSERT_EQ(index.headers[2].first, "Content-Security-Policy");
  std::string policy = index.headers[2].second;
  std::string scripts = "script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'";
  for (const PolicyHash& h : policyHashes(builtAssetTable(), "/index.html")) {
    scripts.append(" ").append(h.expression);
  }
  EXPECT_NE(policy.find(scripts + ";"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline';"), std::string::npos) << policy;
  EXPECT_TRUE(policy.ends_with("connect-src ipc: http://qarvo-ipc.localhost")) << policy;

  // The second candidate, with that page's own hashes and a nonce on its one style element.
  ServedAsset notFound = serve(kOrigin + "/_not-found");
  // "/_not-found" is served from "/_not-found.html", so that page's own hashes appear in its
  // policy.
  std::string p = header(notFound, "Content-Security-Policy");
  EXPECT_NE(p.find(std::string(policyHashes(builtAssetTable(), "/_not-found.html")[5].expression)),
            std::string::npos);
  // The regex captures the digits of the nonce so the body can be checked for the same value.
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(p, m, std::regex("style-src 'self' 'unsafe-inline' 'nonce-([0-9]+)';")))
      << p;
  EXPECT_NE(body(notFound).find("<style nonce=\"" + m[1].str() + "\">"), std::string::npos);
  // The placeholder text is gone from the served body.
  EXPECT_EQ(body(notFound).find("NONCE"), std::string::npos);
}

// Two requests for the same page yield different policies, so nonces are drawn per response, not
// per page.
TEST(ServeAsset, EveryPageResponseDrawsFreshNonces) {
  std::string a = header(serve(kOrigin + "/404.html"), "Content-Security-Policy");
  std::string b = header(serve(kOrigin + "/404.html"), "Content-Security-Policy");
  EXPECT_NE(a, b);
  EXPECT_NE(a.find("'nonce-"), std::string::npos);
}

// Without a configured policy no policy header is added and the stored body goes out unchanged,
// with no nonce filled in.
TEST(ServeAsset, WithoutAConfiguredPolicyPagesGoOutAsTheyAre) {
  ShellConfig config = buildShellConfig();
  config.contentSecurityPolicy.reset();
  ServedAsset r = serve(kOrigin + "/404.html", config);
  EXPECT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(body(r), stored("/404.html"));
}

// Without "/index.html" there is nothing to fall back to: the answer is 500 as plain text, naming
// the path without its leading slash and query.
TEST(ServeAsset, ATableWithoutTheApplicationPageAnswers500) {
  EmbeddedAssetTable empty;
  ServedAsset r = serveAsset(empty, buildShellConfig(), kOrigin + "/fonts/x.ttf?q", kOrigin);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(header(r, "Content-Type"), "text/plain");
  EXPECT_EQ(body(r), "asset not found: fonts/x.ttf");
}

// An empty string means the bytes are not recognised, as for SVG, script, a short "<a" or no
// bytes; a byte-order mark and leading spaces before "<html" are skipped.
TEST(SniffContentType, KnowsTheFormatsThePageUses) {
  struct Case {
    std::string bytes;
    const char* type;
  } cases[] = {
      {std::string("\0\1\0\0\0\4", 6), "application/font-sfnt"},
      {"OTTO....", "application/font-sfnt"},
      {std::string("\0\0\1\0\1\0", 6), "image/vnd.microsoft.icon"},
      {std::string("\0asm\1\0\0\0", 8), "application/wasm"},
      {"<!DOCTYPE html><html>", "text/html"},
      {"\xEF\xBB\xBF  <html lang=en>", "text/html"},
      {"<!-- comment -->", "text/html"},
      {"<svg xmlns=\"x\">", ""},
      {"export const a = 1;", ""},
      {"<a", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Each case string was built with an explicit length, so embedded NULs reach the span intact.
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(sniffContentType(bytes), c.type) << c.bytes;
  }
}

}  // namespace
}  // namespace qarvo
