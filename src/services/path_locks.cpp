#include "services/path_locks.h"

namespace qarvo {

PathLocks::Held::Held(PathLocks& table, const std::string& path) : table_(table) {
  {
    std::lock_guard guard(table_.tableLock_);
    entry_ = table_.table_.try_emplace(path).first;
    ++entry_->second.users;
  }
  // Counted before waiting, so that the entry outlives every write that has asked for it.
  entry_->second.mutex.lock();
}

PathLocks::Held::~Held() {
  entry_->second.mutex.unlock();
  std::lock_guard guard(table_.tableLock_);
  if (--entry_->second.users == 0) table_.table_.erase(entry_);
}

std::size_t PathLocks::pending() {
  std::lock_guard guard(tableLock_);
  return table_.size();
}

}  // namespace qarvo
