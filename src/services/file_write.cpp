#include "services/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/file_scope.h"

namespace qarvo {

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

struct Opened {
  int fd = -1;
  bool created = false;  // by this call, so a failure removes it again
  int error = 0;
};

// Never truncates: the old contents stay until the new ones have their room. Creating is a
// separate exclusive step, so this call knows whether the file is its own.
Opened openForWrite(const std::string& target, const WriteFileOptions& o, mode_t mode) {
  constexpr int kBase = O_WRONLY | O_CLOEXEC;
  auto create = [&] {
    int fd = ::open(target.c_str(), kBase | O_CREAT | O_EXCL, mode);
    return fd >= 0 ? Opened{fd, true, 0} : Opened{-1, false, errno};
  };
  if (o.createNew) return create();
  constexpr int kRaces = 4;  // another program creating or removing the name meanwhile
  Opened last;
  for (int attempt = 0; attempt < kRaces; ++attempt) {
    int fd = ::open(target.c_str(), kBase);
    if (fd >= 0) return {fd, false, 0};
    if (errno != ENOENT || !o.create) return {-1, false, errno};
    last = create();
    if (last.fd >= 0 || last.error != EEXIST) return last;
  }
  return last;
}

// A file system that cannot reserve space still gets the write, without the guarantee.
int reserve(int fd, off_t from, size_t length) {
  if (length == 0) return 0;
  int code = ::posix_fallocate(fd, from, static_cast<off_t>(length));
  return code == EOPNOTSUPP || code == ENOSYS || code == EINVAL ? 0 : code;
}

// One pass over the caller's bytes, straight from its buffer. Pipes and devices take write(),
// files pwrite() at `at`.
int writeAll(int fd, std::span<const std::uint8_t> bytes, bool seekable, off_t at) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = seekable ? ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                    at + static_cast<off_t>(done))
                         : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int errorOf(int result) { return result == 0 ? 0 : errno; }

}  // namespace

std::optional<std::string> writeFileBytes(const std::string& path,
                                          std::span<const std::uint8_t> bytes,
                                          const std::optional<WriteFileOptions>& options) {
  const WriteFileOptions o = options.value_or(WriteFileOptions{});
  const mode_t mode = o.mode ? static_cast<mode_t>(*o.mode & 07777) : 0666;
  // The file the scope test passed: behind a link its target, so the link itself stays a link.
  const std::string target = scopeTestForm(path);
  const Opened file = openForWrite(target, o, mode);
  if (file.fd < 0) return openFailure(path, file.error);

  struct stat st {};
  int code = errorOf(::fstat(file.fd, &st));
  const bool regular = code == 0 && S_ISREG(st.st_mode);
  const off_t oldSize = regular ? st.st_size : 0;
  const off_t start = o.append ? oldSize : 0;
  bool overwriting = false;  // old bytes may be gone from here on
  if (code == 0 && regular) code = reserve(file.fd, start, bytes.size());
  if (code == 0) {
    overwriting = !o.append && oldSize > 0;
    code = writeAll(file.fd, bytes, regular, start);
  }
  if (code == 0 && regular && !o.append) {
    code = errorOf(::ftruncate(file.fd, static_cast<off_t>(bytes.size())));
  }
  // Before the first old byte was overwritten, or when only appending, the old length is the old
  // contents whole.
  if (code != 0 && regular && !file.created && !overwriting) (void)!::ftruncate(file.fd, oldSize);
  if (::close(file.fd) != 0 && code == 0) code = errno;
  if (code != 0) {
    if (file.created) ::unlink(target.c_str());
    return writeFailure(path, code);
  }
  return std::nullopt;
}

}  // namespace qarvo
