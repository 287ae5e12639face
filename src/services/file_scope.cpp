#include "services/file_scope.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "config/glob_pattern.h"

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
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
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
  if (fs::is_symlink(fs::symlink_status(p, ec))) {
    // A dangling link: it is the target that a write would create.
    fs::path target = fs::read_symlink(p, ec);
    if (!ec) return rejoined((target.is_absolute() ? target : p.parent_path() / target).string());
  }
  return rejoined(path);
}

bool scopeAllows(FileScope& scope, const std::string& path) {
  const std::string tested = scopeTestForm(path);
  if (anyMatch(scope.forbiddenLock, scope.forbidden, tested)) return false;
  return anyMatch(scope.allowedLock, scope.allowed, tested);
}

}  // namespace qarvo
