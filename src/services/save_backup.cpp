#include "services/save_backup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "services/save_record.h"

namespace qarvo {

namespace {

std::string randomId() {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != sizeof random) {
    random = std::uint64_t(::getpid()) << 32 ^ std::uint64_t(::time(nullptr));
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  return hex;
}

// The copy, made under its final name and locked at once; a start of the program that finds it
// unlocked and without a record takes it for a leftover, so the name must still be this file's
// once the lock is held.
int makeLockedCopy(int dir, const std::string& name, int& fd) {
  fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  struct stat mine {
  }, named{};
  int code = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  if (code == 0 &&
      (::fstat(fd, &mine) != 0 || ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
       mine.st_ino != named.st_ino)) {
    code = EAGAIN;
  }
  if (code != 0) {
    ::close(fd);
    fd = -1;
  }
  return code;
}

// The record takes its name only once it is whole and flushed, and without a rename: a system that
// refuses renames (the reason some saves are written in place) still lets a new name be linked.
int writeRecord(int dir, const std::string& id, const SaveRecord& record) {
  const std::string text = formatRecord(record);
  const std::string name = id + kRecordSuffix;
  const std::string draft = id + kRecordDraftSuffix;
  bool named = false;
  int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    fd = ::openat(dir, draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    named = true;
  }
  if (fd < 0) return errno;
  int code = writeWhole(fd, text.data(), text.size(), 0);
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (code == 0) {
    code = named ? (::linkat(dir, draft.c_str(), dir, name.c_str(), 0) == 0 ? 0 : errno)
                 : linkNameless(fd, dir, name.c_str());
  }
  if (::close(fd) != 0 && code == 0) code = errno;
  if (named) ::unlinkat(dir, draft.c_str(), 0);
  if (code != 0) return code;
  return fsyncFolder(dir);
}

}  // namespace

SaveBackup::SaveBackup(int dir, int copy, std::string id, off_t size)
    : dir_(dir), copy_(copy), id_(std::move(id)), size_(size) {}

SaveBackup::SaveBackup(SaveBackup&& other) noexcept
    : dir_(other.dir_), copy_(other.copy_), id_(std::move(other.id_)), size_(other.size_) {
  other.dir_ = other.copy_ = -1;
}

SaveBackup::~SaveBackup() {
  if (copy_ >= 0) ::close(copy_);
  if (dir_ >= 0) ::close(dir_);
}

std::variant<SaveBackup, SaveBackup::Failure> SaveBackup::keep(
    const std::string& path, int target, const struct stat& st,
    std::span<const std::uint8_t> newBytes) {
  const std::string folder = stateFolder() + "/" + kSavesFolder;
  auto opened = openStateSubfolder(kSavesFolder);
  if (!opened) return Failure{errno, folder};
  const int dir = *opened;
  auto fail = [dir, &folder](int code) {
    ::close(dir);
    return Failure{code, folder};
  };
  // The very file open for writing, read through its descriptor: the path may name another by now.
  const std::string self = "/proc/self/fd/" + std::to_string(target);
  int source = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (source < 0) return fail(errno);

  std::string id;
  int copy = -1;
  int code = 0;
  constexpr int kNameClashes = 8;
  for (int attempt = 0; attempt < kNameClashes; ++attempt) {
    id = randomId();
    code = makeLockedCopy(dir, id + kCopySuffix, copy);
    if (code != EEXIST && code != EAGAIN) break;
  }
  if (code == 0) code = copyContents(source, copy, std::uint64_t(st.st_size));
  ::close(source);
  if (code == 0 && ::fsync(copy) != 0) code = errno;

  SaveRecord record;
  record.path = path;
  record.device = st.st_dev;
  record.inode = st.st_ino;
  record.oldSize = std::uint64_t(st.st_size);
  record.oldMtimeSec = st.st_mtim.tv_sec;
  record.oldMtimeNsec = st.st_mtim.tv_nsec;
  record.startedSec = ::time(nullptr);
  record.newSize = newBytes.size();
  record.newHashes = blockHashes(newBytes);
  if (code == 0) code = writeRecord(dir, id, record);
  if (code != 0) {
    if (copy >= 0) {
      ::unlinkat(dir, (id + kCopySuffix).c_str(), 0);
      ::close(copy);
    }
    return fail(code);
  }
  return SaveBackup(dir, copy, id, st.st_size);
}

void SaveBackup::discard() {
  ::unlinkat(dir_, (id_ + kRecordSuffix).c_str(), 0);
  // Flushed before the page hears of the save: a record that came back after a power cut would
  // put the old contents back over a save the user was told of.
  (void)fsyncFolder(dir_);
  ::unlinkat(dir_, (id_ + kCopySuffix).c_str(), 0);
}

int SaveBackup::putBack(int target) {
  int code = copyContents(copy_, target, std::uint64_t(size_));
  if (code == 0 && ::ftruncate(target, size_) != 0) code = errno;
  if (code == 0 && ::fsync(target) != 0) code = errno;
  if (code == 0) discard();
  return code;
}

}  // namespace qarvo
