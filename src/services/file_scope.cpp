#include "services/file_scope.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "services/service_messages.h"
#include "text/glob_pattern.h"

namespace qarvo {

namespace fs = std::filesystem;

namespace {

// "a//b/./c" and "a/b/c" name one file; rebuilding from components makes them one entry.
std::string rejoined(const std::string& path) {
  fs::path out;
  for (const fs::path& part : fs::path(path)) {
    if (part.empty() || part == ".") continue;
    out /= part;
  }
  return out.string();
}

bool anyMatch(std::mutex& lock, const std::vector<std::string>& patterns, const std::string& path) {
  std::lock_guard guard(lock);
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return globMatch(p, path, kPathGlob); });
}

}  // namespace

std::optional<std::string> allowChosenFile(FileScope& scope, const std::string& path) {
  // The canonical entry resolves "..": from a relative path or one that climbs, it could admit a
  // file other than the one the dialog showed.
  fs::path given(path);
  if (!given.is_absolute() || std::find(given.begin(), given.end(), "..") != given.end()) {
    return chosenPathNotPlain(path);
  }
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return systemError(ec);
  std::vector<std::string> entries{escapeGlob(rejoined(path)), escapeGlob(canonical.string())};
  std::lock_guard guard(scope.allowedLock);
  for (std::string& e : entries) {
    if (std::find(scope.allowed.begin(), scope.allowed.end(), e) == scope.allowed.end()) {
      scope.allowed.push_back(std::move(e));
    }
  }
  return std::nullopt;
}

std::string scopeTestForm(const std::string& path) {
  std::error_code ec;
  fs::path p(path);
  if (fs::exists(p, ec)) {
    fs::path c = fs::canonical(p, ec);
    if (!ec) return c.string();
  }
  // A link to nowhere: it is the file at the end of the chain that a write would create. The
  // system gives up on a chain as long as its own limit, and so does this.
  constexpr int kMaxLinkHops = 40;
  for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(fs::symlink_status(p, ec)); ++hop) {
    fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return rejoined(p.string());
}

bool scopeAllows(FileScope& scope, const std::string& path) {
  const std::string tested = scopeTestForm(path);
  if (anyMatch(scope.forbiddenLock, scope.forbidden, tested)) return false;
  return anyMatch(scope.allowedLock, scope.allowed, tested);
}

}  // namespace qarvo
