// The file service's run-time scope: the paths a file write may reach. It starts empty, and the
// save dialog adds each file the user chooses; nothing removes an entry while the process runs.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qarvo {

struct FileScope {
  std::mutex allowedLock;
  std::vector<std::string> allowed;  // glob patterns
  std::mutex forbiddenLock;
  std::vector<std::string> forbidden;  // stays empty in this program
};

// Adds one chosen file: its path as given (components rejoined) and its canonical form (the nearest
// existing ancestor resolved, the rest appended), each escaped to match only that path. A text is
// the failure to resolve it, or to accept a path that is relative or has a ".." component; then
// nothing is added.
std::optional<std::string> allowChosenFile(FileScope& scope, const std::string& path);

// The form of `path` that the scope test compares, and so the file a write reaches: the canonical
// path of a file that exists, the end of a chain of links that leads nowhere, or the path itself.
std::string scopeTestForm(const std::string& path);

// Forbidden entries first, then allowed ones, both against scopeTestForm(path).
bool scopeAllows(FileScope& scope, const std::string& path);

}  // namespace qarvo
