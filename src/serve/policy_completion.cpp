// Completes a page's content security policy with its digests and fresh nonces.
#include "serve/policy_completion.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "text/utf8_lossy.h"

namespace qarvo {

namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Always yields at least one part, and an empty one between two adjacent separators: "a;;b" gives
// "a", "", "b".
std::vector<std::string_view> split(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t end = s.find(at, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The directives in the order the configured text names them; a repeated name replaces the
// earlier sources in place.
std::vector<Directive> parsePolicy(std::string_view policy) {
  std::vector<Directive> table;
  for (std::string_view part : split(policy, ';')) {
    part = trim(part);
    if (part.empty()) continue;
    std::vector<std::string_view> words = split(part, ' ');
    // The part is trimmed and non-empty, so its first word is the name and the rest, split on
    // single spaces only, are its sources.
    Directive d{std::string(words.front()), {words.begin() + 1, words.end()}};
    auto same = std::find_if(table.begin(), table.end(),
                             [&](const Directive& x) { return x.name == d.name; });
    // For "script-src a; img-src b; script-src c" the table is script-src c, then img-src b.
    if (same != table.end()) {
      *same = std::move(d);
    } else {
      table.push_back(std::move(d));
    }
  }
  return table;
}

bool forbidden(const DisablePolicyCompletion& disable, std::string_view directive) {
  // The variant holds either one flag for both directives at once, or a list naming the directives
  // left as configured.
  if (const bool* all = std::get_if<bool>(&disable)) return *all;
  const auto& names = std::get<std::vector<std::string>>(disable);
  return std::find(names.begin(), names.end(), directive) != names.end();
}

void complete(std::vector<Directive>& table, std::string& page, std::string_view directive,
              std::string_view placeholder, const std::vector<std::string_view>& digests) {
  std::vector<std::uint64_t> nonces;
  // Each placeholder gets its own nonce, and the search resumes after the inserted digits so they
  // are never matched again.
  for (size_t at = page.find(placeholder); at != std::string::npos;
       at = page.find(placeholder, at)) {
    nonces.push_back(freshNonce());
    std::string text = std::to_string(nonces.back());
    page.replace(at, placeholder.size(), text);
    at += text.size();
  }
  // With no placeholder and no digest the directive stays exactly as configured, and is not added
  // when absent.
  if (nonces.empty() && digests.empty()) return;
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const Directive& d) { return d.name == directive; });
  if (it == table.end()) {
    table.push_back({std::string(directive), {}});
    it = table.end() - 1;
  }
  auto& sources = it->sources;
  // 'self' is added only if missing, then every nonce and digest after it.
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.push_back("'self'");
  }
  for (std::uint64_t n : nonces) sources.push_back("'nonce-" + std::to_string(n) + "'");
  for (std::string_view d : digests) sources.emplace_back(d);
}

}  // namespace

std::uint64_t freshNonce() {
  unsigned char bytes[8];
  size_t got = 0;
  // getrandom may return fewer bytes than asked, so the loop keeps filling; an interrupted call is
  // retried, any other failure throws.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random source failed");
    }
    got += size_t(n);
  }
  std::uint64_t value = 0;
  // Little-endian: bytes[0] is the lowest byte, so bytes 01 00 00 00 00 00 00 00 give 1.
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

CompletedPage completePolicy(std::string_view pageBytes, std::string_view configuredPolicy,
                             const DisablePolicyCompletion& disable,
                             std::span<const PolicyHash> hashes) {
  CompletedPage out{utf8Lossy(pageBytes), {}};
  std::vector<Directive> table = parsePolicy(configuredPolicy);
  std::vector<std::string_view> scripts, styles;
  // Hashes of script kind go to script-src, every other kind to style-src.
  for (const PolicyHash& h : hashes) {
    (h.kind == PolicyHashKind::script ? scripts : styles).push_back(h.expression);
  }
  if (!forbidden(disable, "script-src")) {
    complete(table, out.pageText, "script-src", kScriptNoncePlaceholder, scripts);
  }
  if (!forbidden(disable, "style-src")) {
    complete(table, out.pageText, "style-src", kStyleNoncePlaceholder, styles);
  }
  // Directives are joined with "; " in table order, each as its name, a space and its sources:
  // "default-src 'none'; script-src 'self' 'nonce-42'".
  for (const Directive& d : table) {
    if (!out.policy.empty()) out.policy += "; ";
    out.policy += d.name + " ";
    for (size_t i = 0; i < d.sources.size(); ++i) out.policy += (i ? " " : "") + d.sources[i];
  }
  return out;
}

}  // namespace qarvo
