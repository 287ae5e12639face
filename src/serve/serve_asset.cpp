#include "serve/serve_asset.h"

#include <array>

#include "config/content_security_policy.h"
#include "config/origins.h"
#include "serve/policy_completion.h"
#include "text/percent_decoding.h"
#include "text/utf8_lossy.h"

namespace qarvo {

namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array kExtensionTypes = {
    ExtensionType{"css", "text/css"},
    ExtensionType{"less", "text/css"},
    ExtensionType{"sass", "text/css"},
    ExtensionType{"styl", "text/css"},
    ExtensionType{"csv", "text/csv"},
    ExtensionType{"html", "text/html"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"js", "text/javascript"},
    ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"json", "application/json"},
    ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"mp4", "video/mp4"},
    ExtensionType{"bin", "application/octet-stream"},
    ExtensionType{"rtf", "application/rtf"},
    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"txt", "text/plain"},
};

std::string_view typeByExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
  for (const ExtensionType& e : kExtensionTypes) {
    if (e.extension == extension) return e.type;
  }
  return "text/html";
}

// A candidate as a table key: "/" and "\" both separate, empty and "." parts go, ".." stays (and
// so is never found: no key holds it).
std::string lookupKey(std::string_view candidate) {
  std::string key;
  size_t start = 0;
  for (size_t i = 0; i <= candidate.size(); ++i) {
    if (i < candidate.size() && candidate[i] != '/' && candidate[i] != '\\') continue;
    std::string_view part = candidate.substr(start, i - start);
    if (!part.empty() && part != ".") key.append("/").append(part);
    start = i + 1;
  }
  return key.empty() ? "/" : key;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// What every response but the page carries: its policy, and the promise that it is taken only as
// the type it is served as.
void addAssetHeaders(ServedAsset& response, std::string policy) {
  response.headers.emplace_back("Content-Security-Policy", std::move(policy));
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

}  // namespace

ServedAsset serveAsset(const EmbeddedAssetTable& table, const ShellConfig& config,
                       std::string_view address, std::string_view windowOrigin) {
  std::string_view path = address.substr(0, address.find_first_of("?#"));
  std::string prefix = std::string(kAssetOrigin);
  path = path.starts_with(prefix) ? path.substr(prefix.size()) : std::string_view();
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = utf8Lossy(percentDecode(path));
  if (name.empty()) {
    name = "index.html";
  } else if (name.front() == '/') {
    name.erase(0, 1);
  }

  ServedAsset response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(windowOrigin));
  std::string found;
  std::optional<std::vector<std::uint8_t>> body;
  for (const std::string& candidate :
       {name, name + ".html", name + "/index.html", std::string("index.html")}) {
    found = lookupKey(candidate);
    body = get(table, found);
    if (body) break;
  }
  if (!body) {
    response.status = 500;
    response.headers.emplace_back("Content-Type", "text/plain");
    addAssetHeaders(response, std::string(kAssetPolicy));
    response.body = bytesOf("asset not found: " + name);
    return response;
  }

  std::optional<std::string> policy;
  if (found.ends_with(".html")) {
    std::string_view raw(reinterpret_cast<const char*>(body->data()), body->size());
    if (config.contentSecurityPolicy) {
      std::vector<PolicyHash> hashes = policyHashes(table, found);
      CompletedPage page = completePolicy(raw, *config.contentSecurityPolicy,
                                          config.disablePolicyCompletion, hashes);
      *body = bytesOf(page.pageText);
      policy = std::move(page.policy);
    } else {
      *body = bytesOf(utf8Lossy(raw));
    }
  }

  std::string_view type;
  if (!name.ends_with(".svg")) type = sniffContentType(*body);
  if (type.empty() || type == "text/plain") type = typeByExtension(name);
  response.headers.emplace_back("Content-Type", std::string(type));
  if (found.ends_with(".html")) {
    // A page: the policy completed for it, or none where none is configured.
    if (policy) response.headers.emplace_back("Content-Security-Policy", std::move(*policy));
  } else if (type == "text/javascript" && config.contentSecurityPolicy) {
    // A script may be started as a worker, which runs under its own response's policy: the
    // page's rules, so that it can load the page's modules and compile their WebAssembly.
    addAssetHeaders(response, *config.contentSecurityPolicy);
  } else {
    addAssetHeaders(response, std::string(kAssetPolicy));
  }
  response.body = std::move(*body);
  return response;
}

}  // namespace qarvo
