// Writes in place cut short at every moment, and what the next start makes of what they left.
#include "services/save_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "kill_at.h"
#include "services/file_write.h"
#include "services/save_backup.h"
#include "services/save_record.h"
#include "temp_folder.h"

namespace qarvo {
namespace {

namespace fs = std::filesystem;

// A hard-linked file, so that every write of it is one in place, and a state folder of its own.
struct InPlace {
  test::TempFolder dir;
  // Members are initialised in declaration order, so dir must come before file and state, which
  // are both built from its path.
  std::string file = dir / "document.docx";
  std::string state = dir / "state";
  PathLocks locks;
  // Points XDG_STATE_HOME at this fixture's own folder before anything is written, so the copies
  // and records a write keeps land in state and saves() can find them. The second hard link gives
  // the file two names, which the header says makes every write of it one in place.
  InPlace(std::size_t size) {
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    test::writeText(file, std::string(size, 'o'));
    fs::create_hard_link(file, dir / "second-name.docx");
  }
  // Points XDG_STATE_HOME away from state, which is removed with dir, so nothing after this
  // fixture keeps using a folder that no longer exists.
  ~InPlace() { ::setenv("XDG_STATE_HOME", (fs::temp_directory_path() / "unused").c_str(), 1); }
  // Returns std::nullopt when the write went through, and otherwise the message the page would be
  // shown.
  std::optional<std::string> write(const Bytes& bytes) {
    return writeFileBytes(locks, file, bytes, std::nullopt);
  }
  std::string saves() const { return state + "/org.qarvo.converter/saves"; }
  // A saves folder that was never made counts as empty, so "nothing left" holds whether the folder
  // was removed or only emptied.
  long entriesInSaves() const {
    if (!fs::exists(saves())) return 0;
    return std::distance(fs::directory_iterator(saves()), fs::directory_iterator{});
  }
};

// Runs the write in a child that is ended by the filter at the given moment; true when it was.
bool cutShort(InPlace& p, const Bytes& bytes, const std::function<int()>& filter) {
  // The filter is installed only in the child, so the test process itself is never killed; _exit
  // skips the static destructors and atexit handlers of the copied process.
  pid_t child = ::fork();
  if (child == 0) {
    // Exit code 3, not a signal, so a filter that could not be installed makes cutShort return
    // false.
    if (filter() != 0) ::_exit(3);
    (void)p.write(bytes);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Only a signal counts: a write that never reaches the matched call exits with 0 and returns
  // false.
  return WIFSIGNALED(status);
}

// 1 << 20 = 1048576 bytes.
constexpr std::size_t kMiB = 1 << 20;

TEST(SaveRestore, AWriteInPlaceCutShortAtAnyMomentIsPutBackWhole) {
  struct Case {
    const char* moment;
    std::size_t oldSize, newSize;
    // Takes the new size so that the ftruncate case can match the exact length the file is cut to.
    std::function<int(std::size_t newSize)> filter;
    bool leavesRecord;  // cut after the record was made
  };
  // kill_at's argument index picks the matched value: copy_file_range's flags (5), pwrite64's
  // offset (3), ftruncate's length (1). An 8 MiB offset lies inside the 12 MiB + 123 new bytes. In
  // the third case it also lies past the 5 MiB + 7 old bytes.
  const Case cases[] = {
      {"while the old contents are copied", 20 * kMiB, 12 * kMiB + 123,
       [](std::size_t) { return kill_at(__NR_copy_file_range, 5, 0); }, false},
      {"in the middle of the new bytes", 20 * kMiB, 12 * kMiB + 123,
       [](std::size_t) { return kill_at(__NR_pwrite64, 3, 8 * kMiB); }, true},
      {"in the middle of the new bytes of a longer file", 5 * kMiB + 7, 12 * kMiB + 123,
       [](std::size_t) { return kill_at(__NR_pwrite64, 3, 8 * kMiB); }, true},
      {"before the file is cut to its new length", 20 * kMiB, 12 * kMiB + 123,
       [](std::size_t n) { return kill_at(__NR_ftruncate, 1, n); }, true},
  };
  for (const Case& c : cases) {
    InPlace p(c.oldSize);
    const Bytes bytes(c.newSize, 'n');
    // Fails the case at once if the child was not killed, which would mean the filter never
    // matched any call of the write.
    ASSERT_TRUE(cutShort(p, bytes, [&] { return c.filter(c.newSize); })) << c.moment;
    const std::string left = test::readAll(p.file);
    // Where a record was left, the cut must really have altered the file; otherwise the restore
    // below would have nothing to undo.
    if (c.leavesRecord) {
      EXPECT_NE(left, std::string(c.oldSize, 'o')) << c.moment;
    }
    std::vector<RestoreReport> reports = restoreInterruptedSaves();
    ASSERT_EQ(reports.size(), c.leavesRecord ? 1u : 0u) << c.moment;
    if (c.leavesRecord) {
      EXPECT_EQ(reports[0].outcome, RestoreOutcome::Restored) << c.moment;
      EXPECT_EQ(noticeOf(reports[0]), "A save of " + p.file +
                                          " was cut short when the program ended; its earlier "
                                          "contents were put back.");
    }
    // Holds in every case, including the cut during copying, where the file was never touched.
    EXPECT_TRUE(test::readAll(p.file) == std::string(c.oldSize, 'o')) << c.moment;
    EXPECT_EQ(p.entriesInSaves(), 0) << c.moment;
    // And the next save goes through as if nothing had happened.
    EXPECT_EQ(p.write(bytes), std::nullopt);
    // Reading through the other name shows the new bytes reached the same inode, so the save after
    // a restore still wrote in place.
    EXPECT_TRUE(test::readAll(p.dir / "second-name.docx") == std::string(c.newSize, 'n'));
    EXPECT_EQ(p.entriesInSaves(), 0) << c.moment;
  }
}

// What the next start does when the file is no longer what the cut-short write left: the copy is
// kept where the message says, and nobody's newer bytes are overwritten.
TEST(SaveRestore, ARecordThatCannotBeHonouredKeepsTheCopy) {
  struct Case {
    const char* what;
    std::function<void(InPlace&)> meanwhile;
    RestoreOutcome outcome;
    // The text that follows "was cut short" in the notice, naming what happened to the file.
    const char* noticeStart;
  };
  // Every case breaks the link between the record and the file differently. Writing "edited" at
  // offset 100 keeps the length. A rewrite to 3 MiB matches the old length, so the length alone
  // cannot reveal the change. A rename over the path brings a new inode. A symlink to the second
  // name leads to the same inode but is still expected to count as Replaced.
  const Case cases[] = {
      {"changed since",
       [](InPlace& p) {
         int fd = ::open(p.file.c_str(), O_WRONLY);
         ASSERT_EQ(::pwrite(fd, "edited", 6, 100), 6);
         ::close(fd);
       },
       RestoreOutcome::Changed, " and the file has been changed since"},
      {"changed since, to the old length",
       [](InPlace& p) { test::writeText(p.file, std::string(3 * kMiB, 'e')); },
       RestoreOutcome::Changed, " and the file has been changed since"},
      {"gone", [](InPlace& p) { fs::remove(p.file); }, RestoreOutcome::Gone,
       " and the file is no longer there"},
      {"replaced by another file",
       [](InPlace& p) {
         test::writeText(p.dir / "other", "someone else's");
         fs::rename(p.dir / "other", p.file);
       },
       RestoreOutcome::Replaced, " and another file has taken its place"},
      {"replaced by a link",
       [](InPlace& p) {
         fs::remove(p.file);
         fs::create_symlink(p.dir / "second-name.docx", p.file);
       },
       RestoreOutcome::Replaced, " and another file has taken its place"},
  };
  for (const Case& c : cases) {
    InPlace p(3 * kMiB);
    const Bytes bytes(2 * kMiB, 'n');
    // Ended at ftruncate: all 2 MiB of new bytes are in, and the old 3 MiB tail is still there.
    ASSERT_TRUE(cutShort(p, bytes, [] { return kill_at(__NR_ftruncate, 1, 2 * kMiB); }));
    c.meanwhile(p);
    // Snapshot of what the file holds after the change, so the check below can prove the restore
    // wrote nothing over it.
    const std::string before = fs::exists(p.file) ? test::readAll(p.file) : "";
    std::vector<RestoreReport> reports = restoreInterruptedSaves();
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0].outcome, c.outcome) << c.what;
    EXPECT_EQ(noticeOf(reports[0]), "A save of " + p.file + " was cut short" + c.noticeStart +
                                        "; its earlier contents are kept in " + reports[0].keptAt +
                                        ".");
    EXPECT_TRUE(test::readAll(reports[0].keptAt) == std::string(3 * kMiB, 'o')) << c.what;
    if (fs::exists(p.file)) {
      EXPECT_TRUE(test::readAll(p.file) == before) << c.what;
    }
    // saves is empty while keptAt still exists, so the kept copy lies outside the saves folder.
    EXPECT_EQ(p.entriesInSaves(), 0) << c.what;
    // A second start reports nothing again, and the kept copy is not removed.
    EXPECT_TRUE(restoreInterruptedSaves().empty()) << "a kept copy stays kept: " << c.what;
    EXPECT_TRUE(fs::exists(reports[0].keptAt));
  }
}

TEST(SaveRestore, ADamagedRecordKeepsTheCopyAndTouchesNoFile) {
  for (const char* damage : {"flipped", "cut", "empty"}) {
    InPlace p(3 * kMiB);
    ASSERT_TRUE(
        cutShort(p, Bytes(2 * kMiB, 'n'), [] { return kill_at(__NR_ftruncate, 1, 2 * kMiB); }));
    const std::string left = test::readAll(p.file);
    // Only the record files are damaged; every other entry in saves is left as the cut left it.
    for (const auto& entry : fs::directory_iterator(p.saves())) {
      if (entry.path().extension() != ".record") continue;
      std::string text = test::readAll(entry.path());
      // Flips the lowest bit of byte 40, which takes a record longer than 40 bytes.
      if (std::string(damage) == "flipped") text[40] ^= 1;
      if (std::string(damage) == "cut") text.resize(text.size() / 2);
      if (std::string(damage) == "empty") text.clear();
      test::writeText(entry.path(), text);
    }
    std::vector<RestoreReport> reports = restoreInterruptedSaves();
    ASSERT_EQ(reports.size(), 1u) << damage;
    EXPECT_EQ(reports[0].outcome, RestoreOutcome::Damaged) << damage;
    // The notice names no file, only where the old contents are kept.
    EXPECT_EQ(noticeOf(reports[0]),
              "A save was cut short and its record is damaged; the earlier contents are kept in " +
                  reports[0].keptAt + ".");
    EXPECT_TRUE(test::readAll(reports[0].keptAt) == std::string(3 * kMiB, 'o'));
    // A damaged record leads to no write: the file still holds exactly what the cut left.
    EXPECT_TRUE(test::readAll(p.file) == left) << damage;
  }
}

// A file that cannot be written at the next start (immutable here) keeps its record: the start
// after that puts the old contents back.
TEST(SaveRestore, APutBackThatFailsIsTriedAgainAtTheNextStart) {
  InPlace p(3 * kMiB);
  ASSERT_TRUE(
      cutShort(p, Bytes(2 * kMiB, 'n'), [] { return kill_at(__NR_ftruncate, 1, 2 * kMiB); }));
  auto setImmutable = [&p](bool on) {
    int fd = ::open(p.file.c_str(), O_RDONLY);
    int flags = 0;
    // The comma expression first sets or clears FS_IMMUTABLE_FL in the flags just read, then
    // writes them back. done is true only when both ioctl calls succeed.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL,
                 ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    return done;
  };
  if (!setImmutable(true)) GTEST_SKIP() << "this file system or user cannot make a file immutable";
  std::vector<RestoreReport> first = restoreInterruptedSaves();
  // Cleared before any ASSERT can return early, so the file is writable again and the temporary
  // folder can be removed.
  setImmutable(false);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].outcome, RestoreOutcome::Failed);
  // The notice carries the error of the failed write, here EPERM from the immutable file.
  EXPECT_EQ(noticeOf(first[0]),
            "A save of " + p.file +
                " was cut short and its earlier contents could not be put "
                "back (Operation not permitted (os error 1)); they are kept in " +
                first[0].keptAt + " and will be put back at the next start.");
  EXPECT_TRUE(test::readAll(first[0].keptAt) == std::string(3 * kMiB, 'o'));
  // The record was kept after the failure, so the next start finds it and puts the old contents
  // back.
  std::vector<RestoreReport> second = restoreInterruptedSaves();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].outcome, RestoreOutcome::Restored);
  EXPECT_TRUE(test::readAll(p.file) == std::string(3 * kMiB, 'o'));
  EXPECT_EQ(p.entriesInSaves(), 0);
}

// A save running in another start of the program holds its copy: a start meanwhile leaves it be.
TEST(SaveRestore, ASaveStillRunningIsLeftAlone) {
  InPlace p(64 * 1024);
  int fd = ::open(p.file.c_str(), O_WRONLY);
  struct stat st {};
  ::fstat(fd, &st);
  const Bytes bytes(1000, 'n');
  {
    // While kept is alive, the save counts as still running: a start in the meantime must report
    // nothing and leave both entries it made in saves.
    auto kept = SaveBackup::keep(p.file, fd, st, bytes);
    ASSERT_TRUE(std::holds_alternative<SaveBackup>(kept));
    EXPECT_TRUE(restoreInterruptedSaves().empty());
    EXPECT_EQ(p.entriesInSaves(), 2);
  }  // the save's process ends here without finishing
  // The file was never written, so putting the copy back gives the same 64 KiB, and saves is left
  // empty.
  std::vector<RestoreReport> reports = restoreInterruptedSaves();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome, RestoreOutcome::Restored);
  EXPECT_EQ(p.entriesInSaves(), 0);
  ::close(fd);
}

// Where the old contents cannot be kept aside, nothing is written and the page is told why.
TEST(SaveRestore, NoRoomForTheCopyLeavesTheFileUntouched) {
  struct Case {
    const char* what;
    std::function<void(InPlace&)> prepare;
    std::string reason;
  };
  // A 4096-byte file size limit leaves no room to copy the 64 KiB file. SIGXFSZ is ignored so that
  // going over the limit fails the write with an error instead of ending the process. A plain file
  // at the state path stops the saves folder from being made at all.
  const Case cases[] = {
      {"no room",
       [](InPlace&) {
         ::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{4096, 4096};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       "no room to keep the old contents aside in "},
      {"a state folder that is a file",
       [](InPlace& p) { test::writeText(p.state, "not a folder"); },
       "could not keep the old contents aside in "},
  };
  for (const Case& c : cases) {
    InPlace p(64 * 1024);
    // Run in a child so the size limit and the ignored signal never reach the test process; the
    // child reports through its exit code.
    pid_t child = ::fork();
    if (child == 0) {
      c.prepare(p);
      auto failure = p.write(Bytes(100, 'n'));
      // rfind(expected, 0) == 0 checks that the message starts with expected; the message must
      // also say the file was left as it was.
      const std::string expected = "failed to write bytes to file at path: " + p.file +
                                   " with error: " + c.reason + p.saves();
      ::_exit(failure && failure->rfind(expected, 0) == 0 &&
                      failure->find("so the file was left as it was") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    EXPECT_TRUE(test::readAll(p.file) == std::string(64 * 1024, 'o')) << c.what;
    EXPECT_EQ(p.entriesInSaves(), 0) << c.what;
  }
}

// A write that fails after the first old byte changed puts the old contents back at once.
TEST(SaveRestore, AFailedWriteInPlacePutsTheOldContentsBack) {
  InPlace p(64 * 1024);
  pid_t child = ::fork();
  if (child == 0) {
    // Room for the copy, none for the larger new contents.
    ::signal(SIGXFSZ, SIG_IGN);
    // 96 KiB leaves room for the 64 KiB copy but not for 128 KiB of new bytes, so the write fails
    // after it has started changing the file.
    rlimit limit{96 * 1024, 96 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(p.write(Bytes(128 * 1024, 'n')) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(test::readAll(p.file) == std::string(64 * 1024, 'o'));
  EXPECT_EQ(p.entriesInSaves(), 0);
  // Since the write put the old contents back itself, no record is left for the next start.
  EXPECT_TRUE(restoreInterruptedSaves().empty());
}

// The start-up step hands the page one notice, an alert when a copy was kept.
TEST(SaveRestore, TheStartUpStepGivesThePageItsNotice) {
  InPlace p(3 * kMiB);
  ASSERT_TRUE(
      cutShort(p, Bytes(2 * kMiB, 'n'), [] { return kill_at(__NR_ftruncate, 1, 2 * kMiB); }));
  ServiceStore store;
  store.services.push_back(Service{"dialog", {}, {}, {}});
  store.services.push_back(Service{"fs", {}, {}, {}});
  // This overload puts its notice into the services of the store; dialog gets nothing and fs gets
  // the script checked below.
  restoreInterruptedSaves(store);
  EXPECT_EQ(store.services[0].script, "");
  const std::string& script = store.services[1].script;
  EXPECT_NE(script.find("__qarvoSavesRestored"), std::string::npos);
  // The contents were put back, so no copy was kept and the notice is no alert.
  EXPECT_NE(script.find("\"alert\":false"), std::string::npos) << script;
  EXPECT_NE(script.find("its earlier contents were put back."), std::string::npos) << script;
  ServiceStore quiet;
  quiet.services.push_back(Service{"fs", {}, {}, {}});
  restoreInterruptedSaves(quiet);
  // With no cut-short save to report, fs gets no script at all.
  EXPECT_EQ(quiet.services[0].script, "");
}

}  // namespace
}  // namespace qarvo
