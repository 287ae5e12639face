#include "services/path_locks.h"

#include <map>

namespace qarvo {

std::unique_lock<std::mutex> lockPath(const std::string& path) {
  // Never destroyed, so that a worker still writing when the process ends finds them. Map nodes
  // never move, so a path's mutex stays where it is.
  static auto* tableLock = new std::mutex();
  static auto* table = new std::map<std::string, std::mutex>();
  std::mutex* entry = nullptr;
  {
    std::lock_guard guard(*tableLock);
    entry = &(*table)[path];
  }
  return std::unique_lock(*entry);
}

}  // namespace qarvo
