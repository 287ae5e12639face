/*
 * Writes and reads the record of a save in place, and supplies the file steps that keeping a
 * backup and putting it back share. A record is line-based text: a heading, the target path in
 * hex, its device, inode, old size and mtime, the start time, the new size and a hash per block of
 * the new contents. A closing check line holds a hash of everything before it, so parseRecord
 * refuses a record cut short or altered. The state folder comes from XDG_STATE_HOME or the home
 * folder, and each subfolder is opened without following a final link and checked to be this
 * user's and private before use.
 */
#include "services/save_record.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "config/shell_config.h"

namespace qarvo {

namespace {

constexpr std::string_view kRecordHeading = "qarvo interrupted save 1";

// Finishes blockHash: it folds the high bits down and multiplies, twice.
std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 33);
}

// Two lowercase digits per byte, high nibble first: bytes 0x3A 0x05 become "3a05". Spaces and
// newlines in a path therefore cannot break the record's lines or tokens.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Only lowercase digits are accepted, matching hex(): "3A" is refused.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An odd length or any other character gives nullopt: "3a0" and "zz" fail, while "" decodes to an
// empty string.
std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  std::string out(text.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::uint64_t textHash(std::string_view text) {
  return blockHash({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // HOME is used only when it is absolute; otherwise the password entry of the real uid is used,
  // and an empty result when there is none.
  if (home && home[0] == '/') return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) {
    return found->pw_dir;
  }
  return {};
}

// A folder of the program's own: this user's, a real folder, readable by nobody else.
bool ownPrivateFolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // A folder that belongs to someone else is refused with EPERM rather than tightened.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  // Any group or other permission is taken away instead of refused: a 0755 folder becomes 0700. If
  // fchmod fails, errno is its own.
  return (st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0;
}

// Creates each prefix in turn: for "/a/b/c" it tries "/a", "/a/b" and then "/a/b/c". EEXIST is
// passed over, so a second call succeeds; it returns the errno of the first other failure, or 0.
int makeFolders(const std::string& path) {
  std::string sofar;
  size_t at = 0;
  while (at != std::string::npos) {
    size_t next = path.find('/', at + 1);
    sofar = path.substr(0, next);
    at = next;
    if (sofar.empty()) continue;
    if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

}  // namespace

std::uint64_t blockHash(std::span<const std::uint8_t> block) {
  // Seeding with the length makes the size part of the hash. Eight bytes are folded in at a time,
  // and the remaining bytes one by one.
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ block.size();
  size_t i = 0;
  for (; i + 8 <= block.size(); i += 8) {
    std::uint64_t word;
    // memcpy reads a word whatever its alignment; its value follows the machine's byte order, and
    // so does the hash.
    std::memcpy(&word, block.data() + i, 8);
    h = (h ^ word) * 0x100000001b3ULL;
    h ^= h >> 29;
  }
  for (; i < block.size(); ++i) h = (h ^ block[i]) * 0x100000001b3ULL;
  return mix(h);
}

std::vector<std::uint64_t> blockHashes(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint64_t> out;
  // One hash per kRecordBlock, and the last block may be short: 10000 bytes give 3 hashes (4096,
  // 4096 and 1808 bytes), and empty contents give none.
  out.reserve((bytes.size() + kRecordBlock - 1) / kRecordBlock);
  for (size_t at = 0; at < bytes.size(); at += kRecordBlock) {
    out.push_back(blockHash(bytes.subspan(at, std::min(kRecordBlock, bytes.size() - at))));
  }
  return out;
}

std::string formatRecord(const SaveRecord& r) {
  std::ostringstream out;
  out << kRecordHeading << "\npath " << hex(r.path) << "\ndevice " << r.device << "\ninode "
      << r.inode << "\nsize " << r.oldSize << "\nmtime " << r.oldMtimeSec << ' ' << r.oldMtimeNsec
      << "\nstarted " << r.startedSec << "\nnew-size " << r.newSize << "\nblocks ";
  // The hashes are copied as raw 8-byte words in memory order, so each one becomes 16 hex digits.
  std::string hashes(r.newHashes.size() * 8, '\0');
  std::memcpy(hashes.data(), r.newHashes.data(), hashes.size());
  out << hex(hashes) << "\n";
  std::string body = out.str();
  char check[17];
  // The check covers every byte before the check line, heading included.
  std::snprintf(check, sizeof check, "%016llx", static_cast<unsigned long long>(textHash(body)));
  return body + "check " + check + "\n";
}

std::optional<SaveRecord> parseRecord(const std::string& text) {
  size_t checkAt = text.rfind("check ");
  // The text must end with "check ", 16 digits and a newline, and nothing after them; otherwise it
  // is refused before anything is parsed.
  if (checkAt == std::string::npos || text.size() != checkAt + 6 + 16 + 1 || text.back() != '\n') {
    return std::nullopt;
  }
  char check[17];
  std::snprintf(
      check, sizeof check, "%016llx",
      static_cast<unsigned long long>(textHash(std::string_view(text).substr(0, checkAt))));
  if (text.compare(checkAt + 6, 16, check) != 0) return std::nullopt;
  std::istringstream in(text.substr(0, checkAt));
  std::string line, key, pathHex, blocksHex;
  SaveRecord r;
  if (!std::getline(in, line) || line != kRecordHeading) return std::nullopt;
  in >> key >> pathHex;
  if (key != "path") return std::nullopt;
  auto expect = [&in](const char* name) {
    std::string k;
    return static_cast<bool>(in >> k) && k == name;
  };
  // The keys must come in the order formatRecord writes them; a missing key or an unreadable
  // number refuses the record.
  if (!(expect("device") && in >> r.device && expect("inode") && in >> r.inode && expect("size") &&
        in >> r.oldSize && expect("mtime") && in >> r.oldMtimeSec >> r.oldMtimeNsec &&
        expect("started") && in >> r.startedSec && expect("new-size") && in >> r.newSize &&
        expect("blocks"))) {
    return std::nullopt;
  }
  // For empty new contents the blocks line is empty; unhex turns that into zero hashes, which
  // matches newSize 0.
  std::getline(in >> std::ws, blocksHex);
  auto path = unhex(pathHex);
  auto hashes = unhex(blocksHex);
  if (!path || path->empty() || !hashes || hashes->size() % 8) return std::nullopt;
  r.path = *path;
  r.newHashes.resize(hashes->size() / 8);
  std::memcpy(r.newHashes.data(), hashes->data(), hashes->size());
  // The hash count must agree with newSize: newSize 10000 needs exactly 3 hashes.
  if (r.newHashes.size() != (r.newSize + kRecordBlock - 1) / kRecordBlock) return std::nullopt;
  return r;
}

std::string stateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // XDG_STATE_HOME counts only when it is absolute; otherwise "/.local/state" is added to the home
  // folder.
  std::string base = state && state[0] == '/' ? std::string(state) : homeFolder() + "/.local/state";
  return base + "/" + std::string(kIdentifier);
}

std::optional<int> openStateSubfolder(const char* name) {
  const std::string own = stateFolder();
  if (own[0] != '/') {
    errno = ENOENT;
    return std::nullopt;
  }
  const std::string path = own + "/" + name;
  if (int code = makeFolders(path)) {
    errno = code;
    return std::nullopt;
  }
  // Both the program folder and the subfolder are opened without following a final link and
  // checked. Only the subfolder's descriptor is returned, and the caller must close it.
  for (const std::string& folder : {own, path}) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (!ownPrivateFolder(fd)) {
      // errno is saved across close so that the caller sees why the check failed.
      int code = errno;
      ::close(fd);
      errno = code;
      return std::nullopt;
    }
    if (folder == path) return fd;
    ::close(fd);
  }
  return std::nullopt;
}

int writeWhole(int fd, const void* data, std::size_t size, off_t at) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    // pwrite takes an explicit offset, so the descriptor's position is neither used nor moved. A
    // short write carries on from where it stopped, and EINTR repeats the call.
    ssize_t n = ::pwrite(fd, bytes + done, size - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int copyContents(int from, int to, std::uint64_t length) {
  if (length == 0) return 0;
  // Sharing extents needs both files on one file system that supports it; any failure falls
  // through to copying.
  if (::ioctl(to, FICLONE, from) == 0) return 0;
  std::uint64_t done = 0;
  while (done < length) {
    // Explicit offsets start each call at `done` and leave both descriptors' positions alone.
    off_t in = static_cast<off_t>(done), out = static_cast<off_t>(done);
    ssize_t n = ::copy_file_range(from, &in, to, &out, length - done, 0);
    if (n > 0) {
      done += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return EIO;  // the source is shorter than it was said to be
    if (errno == EINTR) continue;
    // These errors mean the kernel copy cannot be used for this pair of files, so the loop ends
    // and the read-and-write copy carries on from `done`.
    if (errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    break;
  }
  std::vector<std::uint8_t> buffer(1 << 20);
  while (done < length) {
    ssize_t n = ::pread(from, buffer.data(), std::min<std::uint64_t>(buffer.size(), length - done),
                        static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // End of file before `length` bytes is EIO, as above.
    if (n <= 0) return n == 0 ? EIO : errno;
    if (int code = writeWhole(to, buffer.data(), size_t(n), static_cast<off_t>(done))) return code;
    done += static_cast<std::uint64_t>(n);
  }
  return 0;
}

// fsync on the folder makes its entries, both names added and names removed, durable.
int fsyncFolder(int dir) { return ::fsync(dir) == 0 ? 0 : errno; }

int linkNameless(int fd, int dir, const char* name) {
  if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // Through /proc the same file is reached by its descriptor link; AT_SYMLINK_FOLLOW makes the new
  // name point to that file and not to the /proc entry.
  return ::linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

}  // namespace qarvo
