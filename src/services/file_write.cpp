#include "services/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "services/file_scope.h"
#include "services/owned_fd.h"
#include "services/save_backup.h"
#include "services/save_record.h"
#include "services/service_messages.h"

namespace qarvo {

namespace {

// Why a write failed, carried as the system's error number until the page's text is made of it.
struct Failure {
  enum class Stage { Open, NotRegular, Write, Backup } stage;
  int code = 0;
  std::string folder;  // where the old contents were to be kept, for a Backup failure
};

using Outcome = std::optional<Failure>;

Failure openFailed(int code) { return {Failure::Stage::Open, code, {}}; }
Failure writeFailed(int code) { return {Failure::Stage::Write, code, {}}; }

std::string textOf(const std::string& path, const Failure& f) {
  switch (f.stage) {
    case Failure::Stage::Open:
      return openFailure(path, f.code);
    case Failure::Stage::NotRegular:
      return notRegularFailure(path);
    case Failure::Stage::Backup:
      return backupFailure(path, f.folder, f.code);
    case Failure::Stage::Write:
      break;
  }
  return writeFailure(path, f.code);
}

int errorOf(int result) { return result == 0 ? 0 : errno; }

// A name beside the target that only a write of this program gives: ".<name>.qarvo-<pid>-<hex>".
// It exists only where the system cannot make a file without a name, and for the moment between
// naming the complete new file and renaming it over the target.
std::string tempPrefix(const std::string& base) { return "." + base + ".qarvo-"; }

std::string tempName(const std::string& base) {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != sizeof random) random = std::uint64_t(::getpid());
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  return tempPrefix(base) + std::to_string(::getpid()) + "-" + hex;
}

// Names a write of a process that no longer runs left behind (killed in that moment): the next
// write of the same file removes them.
void removeStaleTemps(int dir, const std::string& base) {
  int copy = ::dup(dir);
  if (copy < 0) return;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return;
  }
  const std::string prefix = tempPrefix(base);
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    std::string rest = name.substr(prefix.size());
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos) continue;
    pid_t owner = 0;
    try {
      owner = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    } catch (...) {
      continue;
    }
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) stale.push_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : stale) ::unlinkat(dir, name.c_str(), 0);
}

// The new contents' file, in the target's folder so that a rename can put it in place.
struct NewFile {
  Fd fd;
  std::string name;  // empty while it has no name (made with O_TMPFILE)
  int error = 0;     // why none could be made
};

void makeNewFile(int dir, const std::string& base, mode_t mode, NewFile& out) {
  int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) {
    out.fd.adopt(fd);
    return;
  }
  // File systems without nameless files answer one of these; everything else (no right to add a
  // name, a read-only or full file system) fails the named file just the same.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
    out.error = errno;
    return;
  }
  constexpr int kNameClashes = 8;
  for (int attempt = 0; attempt < kNameClashes; ++attempt) {
    std::string name = tempName(base);
    fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      out.fd.adopt(fd);
      out.name = name;
      return;
    }
    if (errno != EEXIST) break;
  }
  out.error = errno;
}

void discard(int dir, NewFile& file) {
  file.fd.reset();
  if (!file.name.empty()) ::unlinkat(dir, file.name.c_str(), 0);
  file.name.clear();
}

// Gives a nameless new file a name beside the target.
int nameNewFile(int dir, const std::string& base, NewFile& file) {
  if (!file.name.empty()) return 0;
  std::string name = tempName(base);
  if (int code = linkNameless(file.fd.get(), dir, name.c_str())) return code;
  file.name = name;
  return 0;
}

// A file system that cannot reserve room (many network and FUSE ones) still gets the write, only
// without the promise; a refusal for want of room is the failure.
int reserve(int fd, off_t from, size_t length) {
  if (length == 0) return 0;
  if (::fallocate(fd, 0, from, static_cast<off_t>(length)) == 0) return 0;
  int code = errno;
  return code == ENOSPC || code == EDQUOT || code == EFBIG ? code : 0;
}

int writeAll(int fd, std::span<const std::uint8_t> bytes, off_t at) {
  return writeWhole(fd, bytes.data(), bytes.size(), at);
}

// The old file's extended attributes, those this user may set (user ones, access lists of a file
// the user owns); the rest stay behind, as a copy by the user would leave them.
void copyAttributes(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::flistxattr(from, names.data(), names.size());
  if (size <= 0) return;
  std::vector<char> value;
  for (size_t at = 0; at < size_t(size);) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    length = ::fgetxattr(from, name, value.data(), value.size());
    if (length >= 0) (void)::fsetxattr(to, name, value.data(), size_t(length), 0);
  }
}

// Opens what is at the target without waiting on it and without touching its contents: the open
// is the test that this user may write it, as a write in place would be.
int openExisting(const std::string& target, Fd& fd, struct stat& st) {
  int raw = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (raw < 0) return errno;
  fd.adopt(raw);
  return errorOf(::fstat(raw, &st));
}

// Appending keeps every old byte where it is: a failed append is cut back to the old length.
Outcome appendInPlace(Fd& fd, const struct stat& st, std::span<const std::uint8_t> bytes) {
  int code = reserve(fd.get(), st.st_size, bytes.size());
  if (code == 0) code = writeAll(fd.get(), bytes, st.st_size);
  if (code == 0) code = errorOf(::fsync(fd.get()));
  if (code != 0) (void)!::ftruncate(fd.get(), st.st_size);
  int closed = fd.close();
  if (code == 0) code = closed;
  if (code != 0) return writeFailed(code);
  return std::nullopt;
}

// The file's length becomes the new one before any old byte changes (room reserved where the file
// system can), so that a write cut short leaves the old length or the new one and nothing between.
int takeNewLength(int fd, size_t length) {
  if (int code = reserve(fd, 0, length)) return code;
  struct stat now {};
  if (int code = errorOf(::fstat(fd, &now))) return code;
  if (now.st_size < off_t(length)) return errorOf(::ftruncate(fd, off_t(length)));
  return 0;
}

// Written in pieces that each start on a page, so that what a kill leaves is old or new page by
// page.
constexpr std::size_t kInPlacePiece = std::size_t(8) << 20;

int writePieces(int fd, std::span<const std::uint8_t> bytes) {
  for (size_t at = 0; at < bytes.size(); at += kInPlacePiece) {
    auto piece = bytes.subspan(at, std::min(kInPlacePiece, bytes.size() - at));
    if (int code = writeAll(fd, piece, off_t(at))) return code;
  }
  return 0;
}

// Overwriting where the file is: its old contents are first kept aside in the program's state
// folder, flushed, with a record of the file, so that a save cut short at any moment is put back
// at the next start. The copy goes only once every new byte is flushed; a failed write puts the
// old contents back at once. Without room for the copy nothing is written.
Outcome overwriteInPlace(const std::string& target, Fd& fd, const struct stat& st,
                         std::span<const std::uint8_t> bytes) {
  auto kept = SaveBackup::keep(target, fd.get(), st, bytes);
  if (auto* failed = std::get_if<SaveBackup::Failure>(&kept)) {
    return Failure{Failure::Stage::Backup, failed->code, failed->folder};
  }
  SaveBackup& backup = std::get<SaveBackup>(kept);
  int code = takeNewLength(fd.get(), bytes.size());
  if (code == 0) code = writePieces(fd.get(), bytes);
  if (code == 0) code = errorOf(::ftruncate(fd.get(), off_t(bytes.size())));
  if (code == 0) code = errorOf(::fsync(fd.get()));
  if (code != 0) {
    (void)backup.putBack(fd.get());  // when even that fails, the next start tries again
    return writeFailed(code);
  }
  backup.discard();
  if (int closed = fd.close()) return writeFailed(closed);
  return std::nullopt;
}

struct Folder {
  Fd fd;
  std::string base;  // the target's own name in it
};

int openFolder(const std::string& target, Folder& folder) {
  std::filesystem::path p(target);
  std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  folder.base = p.filename().string();
  int raw = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (raw < 0) return errno;
  folder.fd.adopt(raw);
  return 0;
}

// What happened to a replacement: done, failed, or not possible here, so the caller writes in
// place.
struct Replaced {
  bool inPlace = false;
  Outcome failure;
};

Replaced replaceWhole(Folder& folder, int oldFd, const struct stat* old,
                      std::span<const std::uint8_t> bytes, mode_t createMode, bool exclusive) {
  const int dir = folder.fd.get();
  removeStaleTemps(dir, folder.base);
  NewFile file;
  makeNewFile(dir, folder.base, old ? 0600 : createMode, file);
  if (!file.fd.open()) {
    if (old && (file.error == EACCES || file.error == EPERM || file.error == EROFS)) {
      return {true, std::nullopt};
    }
    return {false, openFailed(file.error)};
  }
  if (old) {
    struct stat mine {};
    int code = errorOf(::fstat(file.fd.get(), &mine));
    if (code == 0 && (mine.st_uid != old->st_uid || mine.st_gid != old->st_gid)) {
      code = errorOf(::fchown(file.fd.get(), old->st_uid, old->st_gid));
    }
    if (code == 0) code = errorOf(::fchmod(file.fd.get(), old->st_mode & 07777));
    if (code != 0) {
      // The file is someone else's (or its group is not this user's): only writing it where it
      // is keeps it theirs.
      discard(dir, file);
      return {true, std::nullopt};
    }
    copyAttributes(oldFd, file.fd.get());
  }
  int code = writeAll(file.fd.get(), bytes, 0);
  if (code == 0) code = errorOf(::fsync(file.fd.get()));
  if (code != 0) {
    discard(dir, file);
    return {false, writeFailed(code)};
  }

  const char* target = folder.base.c_str();
  if (exclusive && file.name.empty()) {
    // A new file takes its name only if nobody else took it meanwhile.
    code = linkNameless(file.fd.get(), dir, target);
    if (code == 0) {
      (void)::fsync(dir);
      return {false, std::nullopt};
    }
    if (code == EEXIST) {
      discard(dir, file);
      return {false, openFailed(code)};
    }
  }
  code = nameNewFile(dir, folder.base, file);
  if (code == 0 && exclusive) {
    code = errorOf(::linkat(dir, file.name.c_str(), dir, target, 0));
    if (code == 0) ::unlinkat(dir, file.name.c_str(), 0);
    if (code == EEXIST) {
      discard(dir, file);
      return {false, openFailed(code)};
    }
  } else if (code == 0) {
    code = errorOf(::renameat(dir, file.name.c_str(), dir, target));
  }
  if (code != 0) {
    discard(dir, file);
    // A sticky folder may refuse to replace another user's file by name.
    if (old && (code == EPERM || code == EACCES)) return {true, std::nullopt};
    return {false, writeFailed(code)};
  }
  file.name.clear();
  (void)::fsync(dir);  // the new name itself is then on the disk too
  return {false, std::nullopt};
}

const Failure kNotRegular{Failure::Stage::NotRegular, 0, {}};

Outcome writeBytes(const std::string& target, std::span<const std::uint8_t> bytes,
                   const WriteFileOptions& o) {
  const mode_t createMode = o.mode ? static_cast<mode_t>(*o.mode & 07777) : 0666;
  if (o.createNew) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return openFailed(EEXIST);
  }
  constexpr int kRaces = 4;  // another program creating or removing the name meanwhile
  for (int attempt = 0; attempt < kRaces; ++attempt) {
    Fd existing;
    struct stat st {};
    int code = o.createNew ? ENOENT : openExisting(target, existing, st);
    if (code == 0 && !S_ISREG(st.st_mode)) return kNotRegular;
    if (code != 0 && code != ENOENT) return code == ENXIO ? kNotRegular : openFailed(code);
    const bool exists = code == 0;
    if (!exists && !o.create && !o.createNew) return openFailed(ENOENT);
    if (exists && o.append) return appendInPlace(existing, st, bytes);
    if (exists && st.st_nlink > 1) return overwriteInPlace(target, existing, st, bytes);
    Folder folder;
    if (int failed = openFolder(target, folder)) {
      if (exists) return overwriteInPlace(target, existing, st, bytes);
      return openFailed(failed);
    }
    Replaced r =
        replaceWhole(folder, existing.get(), exists ? &st : nullptr, bytes, createMode, !exists);
    if (r.inPlace) return overwriteInPlace(target, existing, st, bytes);
    // A file that appeared meanwhile under the name a new file was to take: replace it instead.
    if (r.failure && !exists && !o.createNew && r.failure->stage == Failure::Stage::Open &&
        r.failure->code == EEXIST) {
      continue;
    }
    return r.failure;
  }
  return openFailed(EEXIST);
}

}  // namespace

std::optional<std::string> writeFileBytes(PathLocks& locks, const std::string& path,
                                          std::span<const std::uint8_t> bytes,
                                          const std::optional<WriteFileOptions>& options) {
  // The file the scope test passed: behind a link its target, so the link itself stays a link.
  const std::string target = scopeTestForm(path);
  const auto held = locks.lock(target);
  if (Outcome failed = writeBytes(target, bytes, options.value_or(WriteFileOptions{}))) {
    return textOf(path, *failed);
  }
  return std::nullopt;
}

}  // namespace qarvo
