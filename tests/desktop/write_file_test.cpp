// The file write: every refusal and failure text, and what reaches the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/file_service.h"
#include "temp_folder.h"
#include "test_request.h"

namespace qarvo {
namespace {

namespace fs = std::filesystem;
using test::writeRequest;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Scoped {
  test::TempFolder dir;
  FileScope scope;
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
  };
  for (const Case& c : cases) {
    Scoped s;
    test::writeText(s.chosen, "old");
    std::string path = c.path && std::string(c.path) == "@" ? s.chosen : c.path ? c.path : "";
    HostRequest r = writeRequest(path, {}, c.options);
    r.body = c.body;
    if (!c.path) r.headers.erase("path");
    HostAnswer a = writeFile(s.scope, r);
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
    HostAnswer a = writeFile(s.scope, writeRequest(other, bytesOf("x")));
    EXPECT_EQ(a.error, "forbidden path: " + other);
    EXPECT_FALSE(fs::exists(other));
  }
  HostRequest relative = writeRequest("out.txt", bytesOf("x"), R"({"baseDir":"nowhere"})");
  EXPECT_FALSE(writeFile(s.scope, relative).ok);
}

TEST(WriteFile, NoOptionsCreatesThenTruncates) {
  for (const char* options : {static_cast<const char*>(nullptr), "", "  ", "undefined", "null"}) {
    Scoped s;
    HostAnswer first = writeFile(s.scope, writeRequest(s.chosen, bytesOf("longer text"), options));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(first.value.is_null());
    ASSERT_TRUE(writeFile(s.scope, writeRequest(s.chosen, bytesOf("short"), options)).ok);
    EXPECT_EQ(test::readAll(s.chosen), "short");
  }
}

TEST(WriteFile, BodiesAndAddressForms) {
  Scoped s;
  std::string encoded;  // the path as the page sends it: every "/" percent-encoded
  for (char c : s.chosen) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  ASSERT_TRUE(writeFile(s.scope, writeRequest(encoded, bytesOf("raw"))).ok);
  EXPECT_EQ(test::readAll(s.chosen), "raw");
  HostRequest array = writeRequest(s.chosen, {});
  array.body = nlohmann::json::array({0xE1, 0x80, 0x80});
  ASSERT_TRUE(writeFile(s.scope, array).ok);
  EXPECT_EQ(test::readAll(s.chosen), "\xE1\x80\x80");
  ASSERT_TRUE(writeFile(s.scope, writeRequest("file://" + s.chosen, bytesOf("url"))).ok);
  EXPECT_EQ(test::readAll(s.chosen), "url");
  ASSERT_TRUE(writeFile(s.scope, writeRequest(s.chosen, Bytes{})).ok);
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
    HostAnswer a = writeFile(s.scope, writeRequest(s.chosen, bytesOf("new"), c.options));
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
  const std::string inMissingFolder = dir / "gone/out.txt";
  ASSERT_EQ(allowChosenFile(scope, inMissingFolder), std::nullopt);
  HostAnswer a = writeFile(scope, writeRequest(inMissingFolder, bytesOf("x")));
  EXPECT_EQ(a.error, "failed to open file at path: " + inMissingFolder +
                         " with error: No such file or directory (os error 2)");
}

TEST(WriteFile, ReplacingKeepsModeLinksAndLeavesNoSibling) {
  Scoped s;
  test::writeText(s.chosen, "old");
  ::chmod(s.chosen.c_str(), 0640);
  fs::create_symlink(s.chosen, s.dir.path / "link.txt");
  ASSERT_EQ(allowChosenFile(s.scope, s.dir / "link.txt"), std::nullopt);
  ASSERT_TRUE(writeFile(s.scope, writeRequest(s.dir / "link.txt", bytesOf("new"))).ok);
  EXPECT_TRUE(fs::is_symlink(s.dir.path / "link.txt"));
  EXPECT_EQ(test::readAll(s.chosen), "new");
  struct stat st {};
  ASSERT_EQ(::stat(s.chosen.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(s.dir.path), fs::directory_iterator{}), 2);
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
  HostAnswer a = writeFile(s.scope, writeRequest(s.chosen, bytesOf("new")));
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(dir, FS_IOC_SETFLAGS, &flags);
  ::close(dir);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(test::readAll(s.chosen), "new");
}

// Replacing goes through a rename, which must not get round a file the user may not write.
TEST(WriteFile, AFileTheUserMayNotWriteIsRefusedAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
  Scoped s;
  test::writeText(s.chosen, "old");
  ::chmod(s.chosen.c_str(), 0444);
  HostAnswer a = writeFile(s.scope, writeRequest(s.chosen, bytesOf("new")));
  EXPECT_EQ(a.error, "failed to open file at path: " + s.chosen +
                         " with error: Permission denied (os error 13)");
  EXPECT_EQ(test::readAll(s.chosen), "old");
}

}  // namespace
}  // namespace qarvo
