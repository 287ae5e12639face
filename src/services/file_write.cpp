#include "services/file_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qarvo {

namespace fs = std::filesystem;

namespace {

std::string systemError(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::string openFailure(const std::string& path, int code) {
  return "failed to open file at path: " + path + " with error: " + systemError(code);
}

std::string writeFailure(const std::string& path, int code) {
  return "failed to write bytes to file at path: " + path + " with error: " + systemError(code);
}

int writeAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

std::optional<std::string> writeInPlace(const std::string& path, const Bytes& bytes, int flags,
                                        mode_t mode) {
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return openFailure(path, errno);
  int code = writeAll(fd, bytes);
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code != 0) return writeFailure(path, code);
  return std::nullopt;
}

// Replacing a file goes through a sibling that is renamed over it once complete, so a failed write
// (a full disk, say) leaves the earlier contents whole instead of a truncated file.
std::optional<std::string> replaceWhole(const std::string& path, const std::string& target,
                                        const Bytes& bytes, mode_t mode, const struct stat* old) {
  unsigned char noise[6];
  if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
    std::memset(noise, 0, sizeof noise);
  }
  std::string suffix = ".part-";
  for (unsigned char b : noise)
    suffix += "0123456789abcdef"[b >> 4], suffix += "0123456789abcdef"[b & 15];
  fs::path t(target);
  std::string sibling = (t.parent_path() / ("." + t.filename().string() + suffix)).string();
  int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  // A folder that takes no new names can still hold a file that may be written: write it where it
  // is, and let the system say why when that fails too.
  if (fd < 0) return writeInPlace(path, bytes, O_CREAT | O_TRUNC, mode);
  if (old) {
    (void)::fchmod(fd, old->st_mode & 07777);
    (void)!::fchown(fd, old->st_uid, old->st_gid);
  }
  int code = writeAll(fd, bytes);
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && ::rename(sibling.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(sibling.c_str());
    return writeFailure(path, code);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> writeFileBytes(const std::string& path, const Bytes& bytes,
                                          const std::optional<WriteFileOptions>& options) {
  const WriteFileOptions o = options.value_or(WriteFileOptions{});
  const mode_t mode = o.mode ? static_cast<mode_t>(*o.mode & 07777) : 0666;
  if (o.append || o.createNew) {
    int flags = o.createNew ? O_CREAT | O_EXCL : (o.create ? O_CREAT : 0);
    if (o.append)
      flags |= O_APPEND;
    else
      flags |= O_TRUNC;
    return writeInPlace(path, bytes, flags, mode);
  }
  // The real file behind a link is replaced, so the link itself stays a link.
  std::error_code ec;
  std::string target = path;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = resolved.string();
  }
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && !o.create) return writeInPlace(path, bytes, 0, mode);  // the system says why
  // A file the user may not write is refused as opening it would be, never replaced by a rename.
  if (exists && ::access(target.c_str(), W_OK) != 0)
    return writeInPlace(path, bytes, O_TRUNC, mode);
  // Devices, pipes and files with several names are written where they are: a rename would
  // detach them.
  if (exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) {
    return writeInPlace(path, bytes, O_TRUNC | (o.create ? O_CREAT : 0), mode);
  }
  return replaceWhole(path, target, bytes, mode, exists ? &st : nullptr);
}

}  // namespace qarvo
