// Writing the bytes of a file write once its path has passed the scope test.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "services/path_locks.h"
#include "services/write_file_options.h"

namespace qarvo {

// Replaces the file whole: the new bytes go to a file of their own in the same folder, are
// flushed, take the old file's mode, owner, group and extended attributes, and are then renamed
// over it, so that at every moment (a crash, a kill, a full disk) the file is either all old or
// all new. A killed write leaves no file beside it: the new file has no name until it is complete.
// Only where that cannot work is the file written where it is: a file with other hard links (they
// must see the new contents), a folder this user may not add names to, an owner or group the new
// file cannot be given, a sticky folder that refuses the rename. Then the old contents are first
// kept aside in the program's state folder (save_backup.h), so that a write cut short is put back
// at the next start (save_restore.h); without room for them the file is not touched. Appending
// writes in place; a failed append is cut back.
// What is not a regular file (a pipe, a device) is refused without ever waiting on it. Writes to
// one path run one after another, each holding the path's lock in `locks`. A text is the failure
// the page receives ("failed to open file at path: …" or "failed to write bytes to file at path:
// …"); nullopt means every byte is in the file.
std::optional<std::string> writeFileBytes(PathLocks& locks, const std::string& path,
                                          std::span<const std::uint8_t> bytes,
                                          const std::optional<WriteFileOptions>& options);

}  // namespace qarvo
