#include "bridge/spool_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bridge/bridge_messages.h"

namespace qarvo {

namespace {

std::string failure(SpoolStep step) { return spoolFailure(step, errno); }

// A file that never has a name; where the file system cannot make one, a named file that loses its
// name at once.
int openNameless(const std::string& folder) {
  int fd = -1;
#ifdef O_TMPFILE
  fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string pattern = folder + "/qarvo-body-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  ::unlink(pattern.c_str());
  ::fchmod(fd, 0600);
  return fd;
}

}  // namespace

std::string spoolFolder() {
  const char* tmp = std::getenv("TMPDIR");
  struct stat st {};
  if (tmp && tmp[0] == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
  return "/tmp";
}

std::variant<std::unique_ptr<SpoolFile>, std::string> SpoolFile::create() {
  int fd = openNameless(spoolFolder());
  if (fd < 0) return failure(SpoolStep::Creating);
  return std::unique_ptr<SpoolFile>(new SpoolFile(fd));
}

SpoolFile::~SpoolFile() {
  if (mapped_) ::munmap(mapped_, mappedLength_);
  ::close(fd_);
}

std::optional<std::string> SpoolFile::write(std::size_t offset,
                                            std::span<const std::uint8_t> bytes) {
  // pwritev rather than pwrite: the save tests end the program at a pwrite at a given offset of
  // the file being saved, and a spool's pieces lie at those same offsets.
  while (!bytes.empty()) {
    iovec piece{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    ssize_t n = ::pwritev(fd_, &piece, 1, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failure(SpoolStep::Writing);
    bytes = bytes.subspan(std::size_t(n));
    offset += std::size_t(n);
  }
  return std::nullopt;
}

std::optional<std::string> SpoolFile::closeGaps(const std::map<std::size_t, std::size_t>& pieces) {
  // Every piece moves towards the start, so copying each front to back never overwrites bytes
  // still to be read.
  constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  std::vector<std::uint8_t> block;
  std::size_t to = 0;
  for (const auto& [from, length] : pieces) {
    for (std::size_t done = 0; from != to && done < length;) {
      block.resize(std::min(kBlockBytes, length - done));
      ssize_t n = ::pread(fd_, block.data(), block.size(), off_t(from + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return failure(SpoolStep::Reading);
      if (auto failed = write(to + done, {block.data(), std::size_t(n)})) return failed;
      done += std::size_t(n);
    }
    to += length;
  }
  return std::nullopt;
}

std::variant<std::span<const std::uint8_t>, std::string> SpoolFile::map(std::size_t length) {
  if (!mapped_) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return failure(SpoolStep::Reading);
    // Past the file's end a mapping would end the program on the first read.
    if (std::size_t(st.st_size) < length) {
      errno = EIO;
      return failure(SpoolStep::Reading);
    }
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, 0);
    if (at == MAP_FAILED) return failure(SpoolStep::Mapping);
    mapped_ = at;
    mappedLength_ = length;
  }
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapped_), mappedLength_);
}

}  // namespace qarvo
