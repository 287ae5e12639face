// The open dialog's filter from an input's accept list, which any page may write.
#include "platform/file_chooser_plan.h"

#include <gtest/gtest.h>

namespace qarvo {
namespace {

struct Case {
  std::string accept;
  std::vector<std::string> mediaTypes;  // as the web view parsed them
  std::optional<platform::FileType> want;
};

TEST(FileChooserPlan, FiltersByPlainExtensionsInAnyCaseAndByMediaType) {
  const std::string huge(200000, 'x');
  const std::vector<Case> cases = {
      {".docx,.xlsx,.pptx,.txt",
       {},
       platform::FileType{
           ".docx, .xlsx, .pptx, .txt",
           {"*.[dD][oO][cC][xX]", "*.[xX][lL][sS][xX]", "*.[pP][pP][tT][xX]", "*.[tT][xX][tT]"},
           {}}},
      {" .TXT ,, .txt\t,image/*",
       {"image/*"},
       platform::FileType{".txt, image/*", {"*.[tT][xX][tT]"}, {"image/*"}}},
      {".tar.gz,.c++,.my_ext-2",
       {},
       platform::FileType{".tar.gz, .c++, .my_ext-2",
                          {"*.[tT][aA][rR].[gG][zZ]", "*.[cC]++", "*.[mM][yY]_[eE][xX][tT]-2"},
                          {}}},
      // Nothing a filter can hold: every file is listed, as for an input without accept.
      {"", {}, std::nullopt},
      {" , ,", {}, std::nullopt},
      {"*,.,.[a],.a*,.a?,../../etc,.a/b,.\\x,.\xC3\xA9,docx", {}, std::nullopt},
      {huge, {}, std::nullopt},
      {"." + huge, {}, std::nullopt},
      {"", {std::string(300, 'a') + "/b", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = platform::acceptFilter(c.accept, c.mediaTypes);
    SCOPED_TRACE(c.accept.substr(0, 60));
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->label, c.want->label);
    EXPECT_EQ(got->patterns, c.want->patterns);
    EXPECT_EQ(got->mediaTypes, c.want->mediaTypes);
  }
}

TEST(FileChooserPlan, AHostileListIsCutToItsFirstEntriesAndAShortLabel) {
  std::string accept;
  for (int i = 0; i < 100000; ++i) accept += ".e" + std::to_string(i) + ",";
  const auto got = platform::acceptFilter(accept, {"text/plain"});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->patterns.size(), platform::kMaxAcceptEntries);
  EXPECT_EQ(got->patterns.back(), "*.[eE]63");
  EXPECT_TRUE(got->mediaTypes.empty());  // the list was full
  EXPECT_EQ(got->label, ".e0, .e1, .e2, .e3, .e4, .e5, .e6, .e7, \xE2\x80\xA6");
}

}  // namespace
}  // namespace qarvo
