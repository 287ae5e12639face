// The file write: every refusal and failure text, and what reaches the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "services/file_service.h"
#include "temp_folder.h"
#include "test_request.h"

namespace qarvo {
namespace {

namespace fs = std::filesystem;
using test::writeRequest;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

long entriesIn(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator{});
}

// Runs `body` in a child process and answers whether it returned true: there a test may give up
// the superuser's rights or limit the size of files without touching the test process.
bool inChild(const std::function<bool()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A user who owns none of the test's files, with a state folder of its own.
bool becomeNobody() {
  const std::string state = ::getenv("XDG_STATE_HOME");
  const std::string own = state + "/nobody";
  ::mkdir(state.c_str(), 0711);
  ::chmod(state.c_str(), 0711);
  ::mkdir(own.c_str(), 0700);
  return ::chown(own.c_str(), 65534, 65534) == 0 &&
         ::setenv("XDG_STATE_HOME", own.c_str(), 1) == 0 && ::setgid(65534) == 0 &&
         ::setuid(65534) == 0;
}

bool succeeds(const HostAnswer& a) {
  if (!a.ok) std::cerr << a.error << "\n";
  return a.ok;
}

bool reportsFailure(const HostAnswer& a, const std::string& expectedStart) {
  if (!a.ok && a.error.rfind(expectedStart, 0) == 0) return true;
  std::cerr << (a.ok ? std::string("succeeded") : a.error) << "\n";
  return false;
}

struct Scoped {
  test::TempFolder dir;
  FileScope scope;
  PathLocks locks;
  std::string chosen = dir / "out.txt";
  Scoped() { EXPECT_EQ(allowChosenFile(scope, chosen), std::nullopt); }
};

TEST(WriteFile, RefusalsLeaveTheChosenFileUntouched) {
  struct Case {
    const char* path;  // "@" stands for the chosen file
    RequestBody body;
    const char* options;
    std::string expected;  // the whole text, or its beginning when it ends in "…"
  };
  const std::string unsafe =
      "Unsafe PathBuf: cannot traverse directory, rewrite the path without the use of `../`";
  const Case cases[] = {
      {nullptr, bytesOf("new"), nullptr, "missing file path"},
      {"%FF%FE", bytesOf("new"), nullptr, "path is not a valid UTF-8"},
      {"http%3A%2F%2Fexample%2Fa.txt", bytesOf("new"), nullptr, "URL is not a valid path"},
      {"file://elsewhere/tmp/a.txt", bytesOf("new"), nullptr, "URL is not a valid path"},
      {"/tmp/x/../out.txt", bytesOf("new"), nullptr, unsafe},
      {"..%2Fout.txt", bytesOf("new"), nullptr, unsafe},
      {"@", bytesOf("new"), "{not json", "invalid write file options {not json: …"},
      {"@", bytesOf("new"), " {\"append\": 1} ", "invalid write file options {\"append\": 1}: …"},
      {"@", nlohmann::json{{"a", 1}}, nullptr, "unexpected invoke body"},
      {"@", nlohmann::json::array({65, 256}), nullptr, "invalid value: 256, expected u8"},
      {"@", nlohmann::json::array({65, "B"}), nullptr, "invalid value: \"B\", expected u8"},
      {"@", nlohmann::json::parse("[65,[66]]"), nullptr, "invalid type: array, expected u8"},
      {"@", nlohmann::json::parse("[{\"a\":[1]}]"), nullptr, "invalid type: object, expected u8"},
      // The system reads a path only up to a NUL: the scope test would judge another file.
      {"@%00.evil", bytesOf("new"), nullptr, "path contains a NUL byte"},
      {"%00", bytesOf("new"), nullptr, "path contains a NUL byte"},
      {"file://@%2500.evil", bytesOf("new"), nullptr, "path contains a NUL byte"},
  };
  for (const Case& c : cases) {
    Scoped s;
    test::writeText(s.chosen, "old");
    std::string path = c.path ? c.path : "";
    if (size_t at = path.find('@'); at != std::string::npos) path.replace(at, 1, s.chosen);
    HostRequest r = writeRequest(path, {}, c.options);
    r.body = c.body;
    if (!c.path) r.headers.erase("path");
    HostAnswer a = writeFile(s.scope, s.locks, r);
    ASSERT_FALSE(a.ok) << c.expected;
    if (c.expected.size() >= 3 && c.expected.ends_with("…")) {
      std::string head = c.expected.substr(0, c.expected.size() - std::string("…").size());
      EXPECT_EQ(a.error.substr(0, head.size()), head);
    } else {
      EXPECT_EQ(a.error, c.expected);
    }
    EXPECT_EQ(test::readAll(s.chosen), "old") << c.expected;
  }
}

TEST(WriteFile, OnlyTheChosenFileIsReachable) {
  Scoped s;
  for (const std::string& other :
       {s.dir / "other.txt", s.dir / "out.txt.bak", std::string("/etc/x")}) {
    HostAnswer a = writeFile(s.scope, s.locks, writeRequest(other, bytesOf("x")));
    EXPECT_EQ(a.error, "forbidden path: " + other);
    EXPECT_FALSE(fs::exists(other));
  }
  HostRequest relative = writeRequest("out.txt", bytesOf("x"), R"({"baseDir":"nowhere"})");
  EXPECT_FALSE(writeFile(s.scope, s.locks, relative).ok);
}

TEST(WriteFile, NoOptionsCreatesThenTruncates) {
  for (const char* options : {static_cast<const char*>(nullptr), "", "  ", "undefined", "null"}) {
    Scoped s;
    HostAnswer first =
        writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("longer text"), options));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(first.value.is_null());
    ASSERT_TRUE(writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("short"), options)).ok);
    EXPECT_EQ(test::readAll(s.chosen), "short");
  }
}

TEST(WriteFile, BodiesAndAddressForms) {
  Scoped s;
  std::string encoded;  // the path as the page sends it: every "/" percent-encoded
  for (char c : s.chosen) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  ASSERT_TRUE(writeFile(s.scope, s.locks, writeRequest(encoded, bytesOf("raw"))).ok);
  EXPECT_EQ(test::readAll(s.chosen), "raw");
  HostRequest array = writeRequest(s.chosen, {});
  array.body = nlohmann::json::array({0xE1, 0x80, 0x80});
  ASSERT_TRUE(writeFile(s.scope, s.locks, array).ok);
  EXPECT_EQ(test::readAll(s.chosen), "\xE1\x80\x80");
  ASSERT_TRUE(writeFile(s.scope, s.locks, writeRequest("file://" + s.chosen, bytesOf("url"))).ok);
  EXPECT_EQ(test::readAll(s.chosen), "url");
  ASSERT_TRUE(writeFile(s.scope, s.locks, writeRequest(s.chosen, Bytes{})).ok);
  EXPECT_EQ(test::readAll(s.chosen), "");
}

TEST(WriteFile, OptionsDecideHowTheFileOpens) {
  struct Case {
    const char* options;
    bool existsBefore;
    const char* expected;  // contents after, or nullptr when the open fails
  };
  const Case cases[] = {
      {R"({"append":true})", true, "oldnew"},
      {R"({"append":true})", false, "new"},
      {R"({"createNew":true})", true, nullptr},
      {R"({"createNew":true})", false, "new"},
      {R"({"create":false})", false, nullptr},
      {R"({"create":false})", true, "new"},
      {R"({"append":false,"create":true})", true, "new"},
  };
  for (const Case& c : cases) {
    Scoped s;
    if (c.existsBefore) test::writeText(s.chosen, "old");
    HostAnswer a = writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("new"), c.options));
    if (c.expected) {
      ASSERT_TRUE(a.ok) << c.options << ": " << a.error;
      EXPECT_EQ(test::readAll(s.chosen), c.expected) << c.options;
    } else {
      EXPECT_EQ(a.error.rfind("failed to open file at path: " + s.chosen + " with error: ", 0), 0u)
          << a.error;
    }
  }
}

TEST(WriteFile, OpenFailureNamesThePathAndTheSystemReason) {
  test::TempFolder dir;
  FileScope scope;
  PathLocks locks;
  const std::string inMissingFolder = dir / "gone/out.txt";
  ASSERT_EQ(allowChosenFile(scope, inMissingFolder), std::nullopt);
  HostAnswer a = writeFile(scope, locks, writeRequest(inMissingFolder, bytesOf("x")));
  EXPECT_EQ(a.error, "failed to open file at path: " + inMissingFolder +
                         " with error: No such file or directory (os error 2)");
}

TEST(WriteFile, ReplacingKeepsModeLinksAndLeavesNoSibling) {
  Scoped s;
  test::writeText(s.chosen, "old");
  ::chmod(s.chosen.c_str(), 0640);
  fs::create_symlink(s.chosen, s.dir.path / "link.txt");
  fs::create_hard_link(s.chosen, s.dir.path / "second-name.txt");
  ASSERT_EQ(allowChosenFile(s.scope, s.dir / "link.txt"), std::nullopt);
  ASSERT_TRUE(writeFile(s.scope, s.locks, writeRequest(s.dir / "link.txt", bytesOf("new"))).ok);
  EXPECT_TRUE(fs::is_symlink(s.dir.path / "link.txt"));
  EXPECT_EQ(test::readAll(s.chosen), "new");
  EXPECT_EQ(test::readAll(s.dir / "second-name.txt"), "new");
  struct stat st {};
  ASSERT_EQ(::stat(s.chosen.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(entriesIn(s.dir.path), 3);
}

// In a folder shared with others, a file the user may write need not be the user's: it keeps its
// owner and group, and in a sticky folder, where no other user's name may be replaced, it is
// written all the same.
TEST(WriteFile, AnotherUsersFileKeepsItsOwnerInSharedAndStickyFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as a second user";
  for (mode_t folderMode : {mode_t(0777), mode_t(01777)}) {
    Scoped s;
    ::chmod(s.dir.path.c_str(), folderMode);
    test::writeText(s.chosen, "old");
    ::chmod(s.chosen.c_str(), 0666);
    EXPECT_TRUE(inChild([&] {
      return becomeNobody() &&
             succeeds(writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("x"))));
    })) << std::oct
        << folderMode;
    struct stat st {};
    ASSERT_EQ(::stat(s.chosen.c_str(), &st), 0);
    EXPECT_EQ(test::readAll(s.chosen), "x") << std::oct << folderMode;
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(entriesIn(s.dir.path), 1);
  }
}

// A write that finds no room (a file-size limit stands in for a full disk) leaves the old contents
// whole and nothing beside them, and a file that the write created is gone again.
TEST(WriteFile, AWriteWithoutRoomLeavesTheOldContentsWhole) {
  struct Case {
    const char* options;
    bool existsBefore;
  };
  const Case cases[] = {{nullptr, true},
                        {nullptr, false},
                        {R"({"append":true})", true},
                        {R"({"createNew":true})", false}};
  const Bytes big(64 * 1024, 'n');
  for (const Case& c : cases) {
    Scoped s;
    if (c.existsBefore) test::writeText(s.chosen, "old");
    const char* label = c.options ? c.options : "no options";
    EXPECT_TRUE(inChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
             reportsFailure(writeFile(s.scope, s.locks, writeRequest(s.chosen, big, c.options)),
                            "failed to write bytes to file at path: " + s.chosen +
                                " with error: File too large (os error 27)");
    })) << label;
    if (c.existsBefore) {
      EXPECT_EQ(test::readAll(s.chosen), "old") << label;
    } else {
      EXPECT_FALSE(fs::exists(s.chosen)) << label;
    }
    EXPECT_EQ(entriesIn(s.dir.path), c.existsBefore ? 1 : 0) << label;
  }
}

// A folder that takes no new names (immutable here; without write permission for a user) still
// lets the chosen file in it be written where it is.
TEST(WriteFile, AFolderThatTakesNoNewNamesStillHasItsFileWritten) {
  Scoped s;
  test::writeText(s.chosen, "old");
  int dir = ::open(s.dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  int flags = 0;
  bool frozen = ::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 &&
                (flags |= FS_IMMUTABLE_FL, ::ioctl(dir, FS_IOC_SETFLAGS, &flags) == 0);
  if (!frozen) {
    ::close(dir);
    GTEST_SKIP() << "this file system or user cannot make a folder immutable";
  }
  HostAnswer a = writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("new")));
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(dir, FS_IOC_SETFLAGS, &flags);
  ::close(dir);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(test::readAll(s.chosen), "new");
}

// Another user's file that this user may not write is refused, and left as it was.
TEST(WriteFile, AFileTheUserMayNotWriteIsRefusedAndKept) {
  Scoped s;
  test::writeText(s.chosen, "old");
  ::chmod(s.chosen.c_str(), 0444);
  if (::geteuid() == 0) ::chmod(s.dir.path.c_str(), 0777);
  EXPECT_TRUE(inChild([&] {
    return (::geteuid() != 0 || becomeNobody()) &&
           reportsFailure(writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("new"))),
                          "failed to open file at path: " + s.chosen +
                              " with error: Permission denied (os error 13)");
  }));
  EXPECT_EQ(test::readAll(s.chosen), "old");
  EXPECT_EQ(entriesIn(s.dir.path), 1);
}

}  // namespace
}  // namespace qarvo

namespace qarvo {
namespace {

Bytes filled(std::size_t size, char c) { return Bytes(size, std::uint8_t(c)); }

// The file is exactly one of the writes: every byte the same and the size the one that byte was
// written with.
std::optional<char> whichWrite(const std::string& path, const std::map<char, std::size_t>& sizes) {
  std::string all = test::readAll(path);
  if (all.empty()) return std::nullopt;
  auto size = sizes.find(all[0]);
  if (size == sizes.end() || all.size() != size->second) return std::nullopt;
  if (all.find_first_not_of(all[0]) != std::string::npos) return std::nullopt;
  return all[0];
}

TEST(WriteFile, ConcurrentWritesLeaveExactlyOneOfThem) {
  for (const char* kind : {"replaced", "hard-linked"}) {
    Scoped s;
    test::writeText(s.chosen, "old");
    if (std::string(kind) == "hard-linked") fs::create_hard_link(s.chosen, s.dir / "link");
    std::map<char, std::size_t> sizes;
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
      const char c = char('A' + i);
      sizes[c] = std::size_t(3 + 3 * i) << 20;
      writers.emplace_back([&s, c, size = sizes[c]] {
        EXPECT_TRUE(succeeds(writeFile(s.scope, s.locks, writeRequest(s.chosen, filled(size, c)))));
      });
    }
    for (auto& w : writers) w.join();
    EXPECT_TRUE(whichWrite(s.chosen, sizes)) << kind;
    EXPECT_EQ(entriesIn(s.dir.path), std::string(kind) == "hard-linked" ? 2 : 1) << kind;
  }
}

// A path's lock lasts only while a write holds or waits for it: saves to ever new files leave the
// table as empty as it began, and writes queued behind a held path each still get their turn.
TEST(WriteFile, APathsLockLastsOnlyWhileAWriteOnItIsPending) {
  test::TempFolder dir;
  auto scope = std::make_shared<FileScope>();
  auto locks = std::make_shared<PathLocks>();
  Service service = makeFileService(scope, locks);
  auto write = [&service](const std::string& path, const std::string& text) {
    return service.commands.at("write_file")(writeRequest(path, bytesOf(text))).task();
  };
  for (int i = 0; i < 2000; ++i) {
    const std::string path = dir / ("file-" + std::to_string(i) + ".txt");
    ASSERT_EQ(allowChosenFile(*scope, path), std::nullopt);
    ASSERT_TRUE(succeeds(write(path, "text " + std::to_string(i))));
  }
  EXPECT_EQ(locks->pending(), 0u);
  EXPECT_EQ(test::readAll(dir / "file-1999.txt"), "text 1999");

  const std::string path = dir / "file-0.txt";
  std::vector<std::thread> writers;
  {
    const auto held = locks->lock(scopeTestForm(path));
    for (char c = 'a'; c < 'i'; ++c) {
      writers.emplace_back([&write, &path, c] { EXPECT_TRUE(succeeds(write(path, {c}))); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let them queue behind it
    EXPECT_EQ(locks->pending(), 1u);
    EXPECT_EQ(test::readAll(path), "text 0");
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(locks->pending(), 0u);
  const std::string last = test::readAll(path);
  EXPECT_TRUE(last.size() == 1 && last[0] >= 'a' && last[0] < 'i') << last;
}

// A write killed at any moment leaves the old contents or the new ones, never a mix, and no file
// beside them once the next write has run.
TEST(WriteFile, AWriteKilledAtAnyMomentLeavesOldOrNew) {
  Scoped s;
  const std::size_t size = 24 << 20;
  std::map<char, std::size_t> sizes{{'o', size}, {'n', size}};
  int sawNew = 0;
  for (int delayMs : {0, 10, 40, 100, 250, 600}) {
    ASSERT_TRUE(writeFile(s.scope, s.locks, writeRequest(s.chosen, filled(size, 'o'))).ok);
    pid_t child = ::fork();
    if (child == 0) {
      (void)writeFile(s.scope, s.locks, writeRequest(s.chosen, filled(size, 'n')));
      ::pause();
      ::_exit(0);
    }
    ::usleep(useconds_t(delayMs * 1000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    auto left = whichWrite(s.chosen, sizes);
    ASSERT_TRUE(left) << "after " << delayMs << " ms the file is a mix";
    sawNew += *left == 'n';
  }
  ASSERT_TRUE(writeFile(s.scope, s.locks, writeRequest(s.chosen, filled(1, 'x'))).ok);
  EXPECT_EQ(entriesIn(s.dir.path), 1);
  std::cout << sawNew << " of 6 killed writes had completed\n";
}

// What is not a regular file is refused at once, even a pipe with nobody reading it.
TEST(WriteFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  Scoped s;
  ASSERT_EQ(::mkfifo(s.chosen.c_str(), 0600), 0);
  HostAnswer a = writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("new")));
  EXPECT_EQ(a.error,
            "failed to open file at path: " + s.chosen + " with error: not a regular file");
  int reader = ::open(s.chosen.c_str(), O_RDONLY | O_NONBLOCK);
  a = writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("new")));
  EXPECT_EQ(a.error,
            "failed to open file at path: " + s.chosen + " with error: not a regular file");
  char buffer[8];
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0);
  ::close(reader);
}

// The replacement keeps what the user set on the old file: its mode and extended attributes; a
// new file takes the mode asked for.
TEST(WriteFile, TheReplacementKeepsModeAndAttributes) {
  Scoped s;
  test::writeText(s.chosen, "old");
  ::chmod(s.chosen.c_str(), 0604);
  const bool attributes = ::setxattr(s.chosen.c_str(), "user.origin", "typed", 5, 0) == 0;
  struct stat before {};
  ::stat(s.chosen.c_str(), &before);
  ASSERT_TRUE(succeeds(writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("new")))));
  struct stat after {};
  ::stat(s.chosen.c_str(), &after);
  EXPECT_EQ(test::readAll(s.chosen), "new");
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written over
  if (attributes) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(s.chosen.c_str(), "user.origin", value, sizeof value), 5);
    EXPECT_STREQ(value, "typed");
  }
  Scoped fresh;
  ASSERT_TRUE(succeeds(writeFile(fresh.scope, fresh.locks,
                                 writeRequest(fresh.chosen, bytesOf("x"), R"({"mode":384})"))));
  struct stat made {};
  ::stat(fresh.chosen.c_str(), &made);
  EXPECT_EQ(made.st_mode & 0777, 0600u);
}

// A name left by a write whose process was killed between naming the new file and renaming it
// goes with the next write of that file; one of a program still running stays.
TEST(WriteFile, TheNextWriteRemovesWhatAKilledWriteLeft) {
  Scoped s;
  test::writeText(s.chosen, "old");
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = s.dir / (".out.txt.qarvo-" + std::to_string(gone) + "-00ff");
  const std::string running = s.dir / (".out.txt.qarvo-" + std::to_string(::getpid()) + "-00ff");
  const std::string other = s.dir / ".other.txt.qarvo-1-00ff";
  for (const auto& p : {stale, running, other}) test::writeText(p, "left");
  ASSERT_TRUE(succeeds(writeFile(s.scope, s.locks, writeRequest(s.chosen, bytesOf("new")))));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace qarvo
