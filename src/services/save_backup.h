// Keeping the old contents of a file aside before it is written where it is, so that a kill, a
// crash or a power cut in the middle leaves something to put back: the write in place is the one
// write that cannot be made all old or all new by itself.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace qarvo {

// A copy of a file's old contents and its record, in the program's state folder, flushed before
// the first old byte is overwritten. While it lives it holds the copy's lock, by which a start of
// the program meanwhile knows that this save is still running.
class SaveBackup {
 public:
  struct Failure {
    int code;            // why the copy or its record could not be made
    std::string folder;  // where it was to be kept
  };

  // `target` is open for writing at `path`, as `st` describes it; `newBytes` are what will be
  // written over it.
  static std::variant<SaveBackup, Failure> keep(const std::string& path, int target,
                                                const struct stat& st,
                                                std::span<const std::uint8_t> newBytes);
  SaveBackup(SaveBackup&& other) noexcept;
  SaveBackup& operator=(SaveBackup&&) = delete;
  SaveBackup(const SaveBackup&) = delete;
  ~SaveBackup();  // leaves copy and record in place: a save that did not end cleanly keeps them

  // Once the new bytes are flushed: the record goes (and that is flushed), then the copy.
  void discard();
  // After a failed write: the old contents go back into `target`, flushed, and on success the
  // backup is discarded. An error number, or 0; on failure the record stays for the next start.
  int putBack(int target);

 private:
  SaveBackup(int dir, int copy, std::string id, off_t size);
  int dir_;
  int copy_;
  std::string id_;
  off_t size_;
};

}  // namespace qarvo
