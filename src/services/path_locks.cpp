#include "services/path_locks.h"

#include <map>

namespace qarvo {

std::unique_lock<std::mutex> lockPath(const std::string& path) {
  static std::mutex tableLock;
  static std::map<std::string, std::mutex> table;  // nodes never move, so the mutex stays put
  std::mutex* entry = nullptr;
  {
    std::lock_guard guard(tableLock);
    entry = &table[path];
  }
  return std::unique_lock(*entry);
}

}  // namespace qarvo
