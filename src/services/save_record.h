// What a write in place leaves in the program's state folder until its new bytes are flushed: a
// copy of the old contents and a record beside it of the file they belong to. This file holds the
// record's form and the pieces the keeping (save_backup) and the putting back (save_restore) share.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qarvo {

// The new contents are known by a hash per block of this size: after a cut-short write each block
// of the file holds either its old bytes or its new ones, as the system writes whole pages.
inline constexpr std::size_t kRecordBlock = 4096;

struct SaveRecord {
  std::string path;  // the file written, as the write reached it
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t oldSize = 0;
  std::int64_t oldMtimeSec = 0;
  std::int64_t oldMtimeNsec = 0;
  std::int64_t startedSec = 0;  // when the first old byte could change
  std::uint64_t newSize = 0;
  std::vector<std::uint64_t> newHashes;  // one per block of the new contents
};

std::uint64_t blockHash(std::span<const std::uint8_t> block);
std::vector<std::uint64_t> blockHashes(std::span<const std::uint8_t> bytes);

std::string formatRecord(const SaveRecord& record);
// nullopt for a record that is not whole or not of this form.
std::optional<SaveRecord> parseRecord(const std::string& text);

// The state folder of the program under the user's home, and in it the saves in flight and the
// copies kept for the user. Made (0700, this user's own) when missing; nullopt with errno set when
// it cannot be made safe to use.
std::string stateFolder();
std::optional<int> openStateSubfolder(const char* name);
inline constexpr const char* kSavesFolder = "saves";
inline constexpr const char* kKeptFolder = "kept";

// Names inside the saves folder: "<id>.copy", "<id>.record" and, while it is written, "<id>.new".
inline constexpr const char* kCopySuffix = ".copy";
inline constexpr const char* kRecordSuffix = ".record";
inline constexpr const char* kRecordDraftSuffix = ".new";

// Copies `length` bytes from the start of `from` to the start of `to`: a shared extent where the
// file systems allow it, the kernel's copy otherwise, reading and writing as the last resort. An
// error number, or 0.
int copyContents(int from, int to, std::uint64_t length);

int writeWhole(int fd, const void* data, std::size_t size, off_t at);
int fsyncFolder(int dir);
// Gives the nameless file open as `fd` the name `name` in `dir`, failing if that name is taken;
// through /proc where the kernel refuses AT_EMPTY_PATH to this process. An error number, or 0.
int linkNameless(int fd, int dir, const char* name);

}  // namespace qarvo
