// Where the save dialog starts when the page names no folder.
#include <gtest/gtest.h>

#include <set>

#include "platform/save_dialog_plan.h"
#include "temp_folder.h"

namespace qarvo::platform {
namespace {

TEST(SaveDialogStart, TheConvertedFilesFolderThenTheLastSavedThenHome) {
  struct Case {
    std::optional<std::string> opened, saved;
    std::set<std::string> writable;
    std::string start;
  };
  const Case cases[] = {
      {"/docs", "/out", {"/docs", "/out"}, "/docs"},
      {"/docs", "/out", {"/out"}, "/out"},       // the converted file's folder went away
      {"/docs", "/out", {}, "/home/u"},          // neither can be written
      {std::nullopt, "/out", {"/out"}, "/out"},  // nothing opened yet: text saved before
      {std::nullopt, std::nullopt, {"/docs"}, "/home/u"},
  };
  for (const Case& c : cases) {
    const auto writable = [&](const std::string& f) { return c.writable.count(f) > 0; };
    EXPECT_EQ(startFolder({c.opened, c.saved}, "/home/u", writable), c.start)
        << c.opened.value_or("-") << " " << c.saved.value_or("-");
  }
}

TEST(SaveDialogStart, AFolderThatIsGoneOrAFileIsNotWritable) {
  test::TempFolder dir;
  test::writeText(dir / "file.txt", "x");
  EXPECT_TRUE(isWritableFolder(dir.path.string()));
  EXPECT_FALSE(isWritableFolder(dir / "file.txt"));
  EXPECT_FALSE(isWritableFolder(dir / "gone"));
  EXPECT_EQ(startFolder({dir / "gone", dir.path.string()}, "/home/u", isWritableFolder),
            dir.path.string());
}

}  // namespace
}  // namespace qarvo::platform
