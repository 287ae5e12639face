#include "services/save_restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

#include "services/owned_fd.h"
#include "services/save_record.h"
#include "services/service_messages.h"

namespace qarvo {

namespace {

constexpr std::size_t kRecordLimit = 256u << 20;  // records of files far beyond any document
constexpr std::int64_t kClockSlack = 2;           // file times are taken from a coarser clock
constexpr std::size_t kCompareChunk = 1u << 20;   // a multiple of the record's block

std::optional<std::string> readSmallFile(int dir, const std::string& name) {
  Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, size_t(n));
    if (text.size() > kRecordLimit) return std::string();  // not a record of ours: damaged
  }
}

bool readExactly(int fd, std::uint8_t* out, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out + done, size - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Whether every block of the file (size `size`) holds what the cut-short write could have left
// there: the old bytes (or, past the old end, the zeros of the room reserved), or the new bytes
// that the record knows by their hash.
bool onlyOldOrNew(const SaveRecord& r, int copy, int target, std::uint64_t size) {
  const std::uint64_t oldSize = r.oldSize, newSize = r.newSize;
  std::vector<std::uint8_t> now(kCompareChunk), old(kCompareChunk);
  for (std::uint64_t chunk = 0; chunk < size; chunk += kCompareChunk) {
    const size_t length = size_t(std::min<std::uint64_t>(kCompareChunk, size - chunk));
    const size_t oldLength =
        chunk < oldSize ? size_t(std::min<std::uint64_t>(length, oldSize - chunk)) : 0;
    if (!readExactly(target, now.data(), length, off_t(chunk)) ||
        !readExactly(copy, old.data(), oldLength, off_t(chunk))) {
      return false;
    }
    std::fill(old.begin() + long(oldLength), old.begin() + long(length), 0);
    for (size_t s = 0; s < length; s += kRecordBlock) {
      const size_t e = std::min(s + kRecordBlock, length);
      auto isOld = [&](size_t from) { return std::equal(&now[from], &now[e], &old[from]); };
      if (isOld(s)) continue;
      const std::uint64_t block = (chunk + s) / kRecordBlock;
      if (chunk + s >= newSize) return false;
      const size_t newEnd =
          size_t(std::min<std::uint64_t>(chunk + s + kRecordBlock, newSize) - chunk);
      if (newEnd > e || blockHash({&now[s], newEnd - s}) != r.newHashes[block] || !isOld(newEnd)) {
        return false;
      }
    }
  }
  return true;
}

RestoreOutcome judge(const SaveRecord& r, int copy, Fd& target) {
  target.adopt(::open(r.path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (target.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return RestoreOutcome::Gone;
    return errno == ELOOP || errno == ENXIO || errno == EISDIR ? RestoreOutcome::Replaced
                                                               : RestoreOutcome::Failed;
  }
  struct stat st {};
  if (::fstat(target.get(), &st) != 0) return RestoreOutcome::Failed;
  if (!S_ISREG(st.st_mode) || std::uint64_t(st.st_dev) != r.device ||
      std::uint64_t(st.st_ino) != r.inode) {
    return RestoreOutcome::Replaced;
  }
  // The cut-short write reserves the new length first and cuts to it last: the file has one of
  // the two lengths, and a time no earlier than the write's start unless nothing was written.
  const std::uint64_t size = std::uint64_t(st.st_size);
  const bool untouchedTime =
      st.st_mtim.tv_sec == r.oldMtimeSec && st.st_mtim.tv_nsec == r.oldMtimeNsec;
  if ((size != r.oldSize && size != r.newSize) ||
      (!untouchedTime && st.st_mtim.tv_sec < r.startedSec - kClockSlack)) {
    return RestoreOutcome::Changed;
  }
  return onlyOldOrNew(r, copy, target.get(), size) ? RestoreOutcome::Restored
                                                   : RestoreOutcome::Changed;
}

int putBack(const SaveRecord& r, int copy, int target) {
  int code = copyContents(copy, target, r.oldSize);
  if (code == 0 && ::ftruncate(target, off_t(r.oldSize)) != 0) code = errno;
  if (code == 0 && ::fsync(target) != 0) code = errno;
  return code;
}

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return base.empty() ? "file" : base;
}

// Moves the copy where the user can find it and nothing removes it; the path it now has, or
// empty when it could not be moved (then the record stays, and the next start says it again).
std::string keepCopy(int saves, const std::string& id, const std::string& path) {
  auto kept = openStateSubfolder(kKeptFolder);
  if (!kept) return {};
  Fd keptDir(*kept);
  const std::string name = id + "-" + baseName(path);
  // Linked there before its name here goes, so that at every moment one of them holds it.
  if (::linkat(saves, (id + kCopySuffix).c_str(), keptDir.get(), name.c_str(), 0) != 0) {
    // Linked already by a start that ended before it could remove the record.
    struct stat here {
    }, there{};
    if (errno != EEXIST || ::fstatat(saves, (id + kCopySuffix).c_str(), &here, 0) != 0 ||
        ::fstatat(keptDir.get(), name.c_str(), &there, 0) != 0 || here.st_ino != there.st_ino) {
      return {};
    }
  }
  (void)fsyncFolder(keptDir.get());
  return stateFolder() + "/" + kKeptFolder + "/" + name;
}

std::optional<RestoreReport> restoreOne(int saves, const std::string& id) {
  const std::string recordName = id + kRecordSuffix;
  Fd copy(::openat(saves, (id + kCopySuffix).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (copy.get() < 0) {
    // Only a hand outside the program removes a copy before its record: nothing to put back.
    if (errno == ENOENT) ::unlinkat(saves, recordName.c_str(), 0);
    return std::nullopt;
  }
  if (::flock(copy.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;  // a save still running
  auto text = readSmallFile(saves, recordName);
  if (!text) return std::nullopt;  // gone meanwhile: its save ended
  auto record = parseRecord(*text);
  struct stat copyStat {};
  RestoreReport report{RestoreOutcome::Damaged, record ? record->path : "", {}, 0};
  Fd target;
  if (record && ::fstat(copy.get(), &copyStat) == 0 &&
      std::uint64_t(copyStat.st_size) == record->oldSize) {
    report.outcome = judge(*record, copy.get(), target);
    if (report.outcome == RestoreOutcome::Restored) {
      report.code = putBack(*record, copy.get(), target.get());
    } else if (report.outcome == RestoreOutcome::Failed) {
      report.code = errno;
    }
    if (report.code != 0) report.outcome = RestoreOutcome::Failed;
  }
  if (report.outcome == RestoreOutcome::Failed) {
    report.keptAt = stateFolder() + "/" + kSavesFolder + "/" + id + kCopySuffix;
    return report;
  }
  if (report.outcome != RestoreOutcome::Restored) {
    report.keptAt = keepCopy(saves, id, report.path);
    if (report.keptAt.empty()) {
      report.code = errno ? errno : EIO;
      report.outcome = RestoreOutcome::Failed;
      report.keptAt = stateFolder() + "/" + kSavesFolder + "/" + id + kCopySuffix;
      return report;
    }
  }
  ::unlinkat(saves, recordName.c_str(), 0);
  (void)fsyncFolder(saves);
  ::unlinkat(saves, (id + kCopySuffix).c_str(), 0);
  return report;
}

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A copy without a record (its save ended, or never got as far as the record) and a record's
// draft go, unless a running save holds the copy.
void removeLeftovers(int saves, const std::set<std::string>& copies,
                     const std::set<std::string>& drafts) {
  std::set<std::string> ids = copies;
  ids.insert(drafts.begin(), drafts.end());
  for (const std::string& id : ids) {
    Fd copy(::openat(saves, (id + kCopySuffix).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (copy.get() >= 0 && ::flock(copy.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat st {};
    if (::fstatat(saves, (id + kRecordSuffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    ::unlinkat(saves, (id + kRecordDraftSuffix).c_str(), 0);
    if (copy.get() >= 0) ::unlinkat(saves, (id + kCopySuffix).c_str(), 0);
  }
}

}  // namespace

std::vector<RestoreReport> restoreInterruptedSaves() {
  std::vector<RestoreReport> reports;
  struct stat st {};
  const std::string folder = stateFolder() + "/" + kSavesFolder;
  if (::lstat(folder.c_str(), &st) != 0) return reports;  // no save in place ever ran here
  auto opened = openStateSubfolder(kSavesFolder);
  if (!opened) return reports;
  Fd saves(*opened);
  std::set<std::string> records, copies, drafts;
  if (DIR* listing = ::fdopendir(::dup(saves.get()))) {
    while (dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      for (auto [suffix, into] :
           {std::pair{kRecordSuffix, &records}, std::pair{kCopySuffix, &copies},
            std::pair{kRecordDraftSuffix, &drafts}}) {
        if (endsWith(name, suffix)) into->insert(name.substr(0, name.size() - std::strlen(suffix)));
      }
    }
    ::closedir(listing);
  }
  for (const std::string& id : records) {
    copies.erase(id);
    if (auto report = restoreOne(saves.get(), id)) reports.push_back(std::move(*report));
  }
  removeLeftovers(saves.get(), copies, drafts);
  return reports;
}

std::string noticeOf(const RestoreReport& r) {
  switch (r.outcome) {
    case RestoreOutcome::Restored:
      return restoredNotice(r.path);
    case RestoreOutcome::Gone:
      return goneNotice(r.path, r.keptAt);
    case RestoreOutcome::Replaced:
      return replacedNotice(r.path, r.keptAt);
    case RestoreOutcome::Changed:
      return changedNotice(r.path, r.keptAt);
    case RestoreOutcome::Damaged:
      return damagedNotice(r.keptAt);
    case RestoreOutcome::Failed:
      break;
  }
  return restoreFailedNotice(r.path, r.code, r.keptAt);
}

void restoreInterruptedSaves(ServiceStore& store) {
  const std::vector<RestoreReport> reports = restoreInterruptedSaves();
  if (reports.empty()) return;
  std::string text;
  bool alert = false;
  for (const RestoreReport& r : reports) {
    if (!text.empty()) text += ' ';
    text += noticeOf(r);
    alert = alert || r.outcome != RestoreOutcome::Restored;
  }
  const nlohmann::json notice = {{"text", text}, {"alert", alert}};
  const std::string script =
      "Object.defineProperty(globalThis, \"__qarvoSavesRestored\", { value: Object.freeze(" +
      notice.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ") });";
  // The saves are the file service's, so its page script carries the news of them.
  for (Service& s : store.services) {
    if (s.name != "fs") continue;
    if (!s.script.empty()) s.script += '\n';
    s.script += script;
  }
}

}  // namespace qarvo
