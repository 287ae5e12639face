// One lock per file path, so that writes to the same file run one after another and the file is
// always exactly one of them. A path has an entry only while a write holds or waits for its lock.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace qarvo {

class PathLocks {
  struct Entry {
    std::mutex mutex;
    int users = 0;  // writes holding or waiting for `mutex`; guarded by the table's lock
  };

 public:
  // Owns the path's lock until it goes; the last one of a path takes the path's entry with it.
  class Held {
   public:
    Held(PathLocks& table, const std::string& path);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    PathLocks& table_;
    std::map<std::string, Entry>::iterator entry_;
  };

  PathLocks() = default;
  PathLocks(const PathLocks&) = delete;
  PathLocks& operator=(const PathLocks&) = delete;

  // Waits until no other write holds the path's lock.
  [[nodiscard]] Held lock(const std::string& path) { return Held(*this, path); }
  // How many paths have a write holding or waiting for their lock.
  std::size_t pending();

 private:
  std::mutex tableLock_;
  std::map<std::string, Entry> table_;  // nodes never move, so an entry's mutex stays where it is
};

}  // namespace qarvo
