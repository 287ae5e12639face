// The file scope: a chosen file, and only it, becomes writable.
#include "services/file_scope.h"

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "text/glob_pattern.h"

namespace qarvo {
namespace {

namespace fs = std::filesystem;

TEST(GlobPattern, MatchesWholePathsWithinComponents) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"/a/*.txt", "/a/b.txt", true},    {"/a/*.txt", "/a/b/c.txt", false},
      {"/a/?.txt", "/a/b.txt", true},    {"/a/?", "/a/", false},
      {"/a/[bc].txt", "/a/c.txt", true}, {"/a/[!bc].txt", "/a/c.txt", false},
      {"/a/[a-c]", "/a/b", true},        {"/a/\\*", "/a/*", true},
      {"/a/\\*", "/a/b", false},         {"/a/b", "/a/b/", false},
      {"/a/b", "/a/bc", false},          {"/a/[b", "/a/[b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(globMatch(c.pattern, c.path, kPathGlob), c.matches) << c.pattern << " ~ " << c.path;
  }
}

TEST(GlobPattern, AnEscapedPathMatchesOnlyItself) {
  for (const char* name : {"/t/report[1].txt", "/t/*.txt", "/t/a?b{c}!d\\e"}) {
    std::string pattern = escapeGlob(name);
    EXPECT_TRUE(globMatch(pattern, name, kPathGlob)) << name;
  }
  EXPECT_FALSE(globMatch(escapeGlob("/t/*.txt"), "/t/x.txt", kPathGlob));
  EXPECT_FALSE(globMatch(escapeGlob("/t/report[1].txt"), "/t/report1.txt", kPathGlob));
  EXPECT_FALSE(globMatch(escapeGlob("/t/a?b"), "/t/axb", kPathGlob));
}

TEST(FileScope, StartsEmptyAndAllowsExactlyTheChosenFile) {
  test::TempFolder dir;
  FileScope scope;
  const std::string chosen = dir / "out[1].txt";
  EXPECT_FALSE(scopeAllows(scope, chosen));
  ASSERT_EQ(allowChosenFile(scope, chosen), std::nullopt);
  ASSERT_EQ(allowChosenFile(scope, chosen), std::nullopt);  // chosen twice: still one file
  EXPECT_TRUE(scopeAllows(scope, chosen));
  EXPECT_TRUE(scopeAllows(scope, (dir.path / "." / "out[1].txt").string()));
  for (const char* other : {"out1.txt", "other.txt", "out[1].txt.bak", ""}) {
    EXPECT_FALSE(scopeAllows(scope, dir / other)) << other;
  }
  test::writeText(chosen, "x");  // once it exists, its canonical form is what is compared
  EXPECT_TRUE(scopeAllows(scope, chosen));
}

TEST(FileScope, LinksAreJudgedByWhatTheyReach) {
  test::TempFolder dir;
  fs::create_directory(dir.path / "real");
  fs::create_directory_symlink(dir.path / "real", dir.path / "via");
  test::writeText(dir / "secret.txt", "keep");
  FileScope scope;
  // Chosen through a linked folder: the real file is allowed as well.
  ASSERT_EQ(allowChosenFile(scope, dir / "via/a.txt"), std::nullopt);
  EXPECT_TRUE(scopeAllows(scope, dir / "via/a.txt"));
  EXPECT_TRUE(scopeAllows(scope, dir / "real/a.txt"));
  // A link planted at a chosen name that leads elsewhere does not carry the permission along.
  ASSERT_EQ(allowChosenFile(scope, dir / "b.txt"), std::nullopt);
  fs::create_symlink(dir.path / "secret.txt", dir.path / "b.txt");
  EXPECT_FALSE(scopeAllows(scope, dir / "b.txt"));
  fs::remove(dir.path / "b.txt");
  fs::create_symlink(dir.path / "missing.txt", dir.path / "b.txt");  // dangling
  EXPECT_FALSE(scopeAllows(scope, dir / "b.txt"));
  // A link to the chosen file reaches the chosen file.
  test::writeText(dir / "via/a.txt", "x");
  fs::create_symlink(dir.path / "real/a.txt", dir.path / "alias.txt");
  EXPECT_TRUE(scopeAllows(scope, dir / "alias.txt"));
}

// What a save dialog answers is absolute and climbs nowhere; anything else would let the canonical
// entry admit a file the dialog never showed.
TEST(FileScope, OnlyAbsolutePathsWithoutParentComponentsAreAdded) {
  test::TempFolder dir;
  fs::create_directory(dir.path / "chosen");
  test::writeText(dir / "secret.txt", "keep");
  FileScope scope;
  for (const std::string& path :
       {dir / "chosen/report.x/../../secret.txt", dir / "chosen/..", std::string("report.txt"),
        std::string("../secret.txt"), std::string()}) {
    EXPECT_NE(allowChosenFile(scope, path), std::nullopt) << path;
  }
  EXPECT_TRUE(scope.allowed.empty());
  EXPECT_FALSE(scopeAllows(scope, dir / "secret.txt"));
}

// A chain of links that ends nowhere is judged by the file at its end.
TEST(FileScope, AChainOfLinksToNowhereIsFollowedToItsEnd) {
  test::TempFolder dir;
  fs::create_symlink(dir.path / "second", dir.path / "first");
  fs::create_symlink(dir.path / "end.txt", dir.path / "second");
  EXPECT_EQ(scopeTestForm(dir / "first"), dir / "end.txt");
  fs::create_symlink(dir.path / "loop", dir.path / "loop");  // ends too, without an answer
  EXPECT_EQ(scopeTestForm(dir / "loop"), dir / "loop");
}

TEST(FileScope, ForbiddenEntriesWin) {
  test::TempFolder dir;
  FileScope scope;
  ASSERT_EQ(allowChosenFile(scope, dir / "a.txt"), std::nullopt);
  scope.forbidden.push_back(escapeGlob(dir / "a.txt"));
  EXPECT_FALSE(scopeAllows(scope, dir / "a.txt"));
}

}  // namespace
}  // namespace qarvo
