// The save command: options mapping, arguments, and the scope it hands to the file write.
#include "services/dialog_service.h"

#include <gtest/gtest.h>

#include "services/file_service.h"
#include "temp_folder.h"
#include "test_request.h"

namespace qarvo {
namespace {

// Parses the text and converts it through nlohmann's get, so each case's text must be valid JSON
// or parse throws before planSaveDialog is reached.
SaveDialogOptions optionsFrom(const char* json) {
  return nlohmann::json::parse(json).get<SaveDialogOptions>();
}

// Worked cases: one "docx" filter gives pattern "*.docx" and default extension "docx"; no filters
// or an empty list gives the single "All Files" type with "*"; a filter with no extensions keeps
// an empty pattern list and adds no default extension; with two filters the default is the first
// filter's first extension, "txt"; folder + "//a.txt" splits into the folder and the name "a.txt".
TEST(SaveDialogPlan, DefaultPathFiltersAndTitle) {
  test::TempFolder dir;
  const std::string folder = dir.path.string();
  struct Case {
    std::string options;
    std::optional<std::string> folder, name, defaultExtension;
    std::vector<platform::FileType> types;
  };
  const std::vector<platform::FileType> docx{{"DOCX", {"*.docx"}}};
  const std::vector<platform::FileType> all{{"All Files", {"*"}}};
  const Case cases[] = {
      // The page's own request: a bare name, one filter.
      {R"({"defaultPath":"report-unicode.docx","filters":[{"name":"DOCX","extensions":["docx"]}]})",
       std::nullopt, "report-unicode.docx", "docx", docx},
      {R"({"defaultPath":")" + folder + R"("})", folder, std::nullopt, std::nullopt, all},
      {R"({"defaultPath":")" + folder + R"(//a.txt"})", folder, "a.txt", std::nullopt, all},
      {R"({"filters":[]})", std::nullopt, std::nullopt, std::nullopt, all},
      {R"({"filters":[{"name":"Text","extensions":["txt","text"]},{"name":"Any","extensions":[]}]})",
       std::nullopt,
       std::nullopt,
       "txt",
       {{"Text", {"*.txt", "*.text"}}, {"Any", {}}}},
      {R"({"filters":[{"name":"Any","extensions":[]}]})",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {{"Any", {}}}},
  };
  // Each expectation streams the options text so a failure names its case; the size is asserted
  // before the loop so indexing plan.fileTypes cannot run past its end.
  for (const Case& c : cases) {
    platform::SaveDialogPlan plan = planSaveDialog(optionsFrom(c.options.c_str()), folder);
    EXPECT_EQ(plan.folder, c.folder) << c.options;
    EXPECT_EQ(plan.proposedName, c.name) << c.options;
    EXPECT_EQ(plan.defaultExtension, c.defaultExtension) << c.options;
    ASSERT_EQ(plan.fileTypes.size(), c.types.size()) << c.options;
    for (size_t i = 0; i < c.types.size(); ++i) {
      EXPECT_EQ(plan.fileTypes[i].label, c.types[i].label);
      EXPECT_EQ(plan.fileTypes[i].patterns, c.types[i].patterns);
    }
  }
  // The title is passed through unchanged.
  EXPECT_EQ(planSaveDialog(optionsFrom(R"({"title":"Save as"})"), folder).title, "Save as");
  // A relative name that is a folder where the program runs opens that folder.
  std::filesystem::create_directory(dir.path / "sub");
  EXPECT_EQ(planSaveDialog(optionsFrom(R"({"defaultPath":"sub"})"), folder).folder, dir / "sub");
}

// The extension is added only when the last component has none: "/t.d/report" still gains ".docx"
// because the dot is in the folder, "/t/.hidden" counts as having none, "/t/report.txt" is kept,
// and a nullopt extension leaves the name alone.
TEST(SaveDialogPlan, ChosenPathAddsTheExtensionToANameWithoutOne) {
  const std::optional<std::string> docx = "docx";
  struct Case {
    const char* typed;
    std::optional<std::string> extension;
    const char* chosen;
  } cases[] = {
      {"/t/report", docx, "/t/report.docx"},
      {"/t/report.txt", docx, "/t/report.txt"},
      {"/t.d/report", docx, "/t.d/report.docx"},
      {"/t/report", std::nullopt, "/t/report"},
      {"/t/.hidden", docx, "/t/.hidden.docx"},
      // One normal form for the question, the answer and the scope.
      {"/t//a/./report", docx, "/t/a/report.docx"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::chosenPath(c.typed, c.extension), c.chosen);
}

// Records every plan it is asked to show and returns whatever reply holds at that moment, so an
// empty reply acts as a cancel; the lambda captures this, so the Scripted object must outlive the
// Service built from its backend.
struct Scripted {
  std::vector<platform::SaveDialogPlan> shown;
  std::optional<std::string> reply;
  SaveDialogBackend backend() {
    return [this](const platform::SaveDialogPlan& p) {
      shown.push_back(p);
      return reply;
    };
  }
};

// Each case must be answered at once with an error, and an empty shown list proves the arguments
// are checked before any dialog is shown.
TEST(SaveCommand, ArgumentFailures) {
  struct Case {
    RequestBody body;
    std::string expected;
  };
  std::vector<Case> cases = {
      {nlohmann::json::object(),
       "invalid args `options` for command `save`: command save missing required key options"},
      {Bytes{1, 2},
       "invalid args `options` for command `save`: command save expected a value for key options "
       "but the IPC call used a bytes payload"},
      {nlohmann::json{{"options", {{"title", 5}}}},
       "invalid args `options` for command `save`: [json.exception.type_error.302] type must be "
       "string, but is number"},
  };
  // Prefix shared by every error raised after the options converted, which the library reports as
  // other_error 501.
  const std::string other =
      "invalid args `options` for command `save`: [json.exception.other_error.501] ";
  // The first extension, "txt", is plain, so any error must come from the second one, the one
  // under test.
  auto filter = [](nlohmann::json extension) {
    return nlohmann::json{
        {"options", {{"filters", {{{"name", "Text"}, {"extensions", {"txt", extension}}}}}}}};
  };
  const std::string notPlain =
      other + "filter \"Text\" has an extension that is not a plain extension: ";
  // An extension the dialog would append must not take the name to another folder or cut it.
  for (const char* hostile : {"x/../../outside/secret.txt", "..", ".", "a..b", "", "sub/txt",
                              "a\\b", "\x01", "t\x7Fxt", "\n"}) {
    // The expected text quotes the extension with dump's ensure_ascii set, so control bytes such
    // as "\x01" or "\n" appear escaped in the message.
    cases.push_back({filter(hostile), notPlain + nlohmann::json(hostile).dump(-1, ' ', true)});
  }
  // Built with an explicit length of 9 so the embedded NUL survives; a char pointer would end the
  // string at it.
  cases.push_back({filter(std::string("txt\0.evil", 9)), notPlain + "\"txt\\u0000.evil\""});
  // The hostile extension as the only and therefore first entry, the one that would become the
  // default extension, is refused as well.
  cases.push_back(
      {nlohmann::json{
           {"options",
            {{"filters", {{{"name", "Text"}, {"extensions", {"x/../../outside/secret.txt"}}}}}}}},
       notPlain + "\"x/../../outside/secret.txt\""});
  // Again an explicit length keeps the NUL inside defaultPath.
  cases.push_back({nlohmann::json{{"options", {{"defaultPath", std::string("a.txt\0/x", 9)}}}},
                   other + "defaultPath contains a NUL byte"});
  // A fresh dialog and Service per case, so plans shown in one case cannot be counted in another.
  for (const Case& c : cases) {
    Scripted dialog;
    Service s = makeDialogService(dialog.backend(), std::make_shared<FileScope>());
    CommandStart start = s.commands.at("save")(test::request("plugin:dialog|save", c.body));
    ASSERT_TRUE(start.answer) << c.expected;
    EXPECT_EQ(start.answer->error, c.expected);
    EXPECT_TRUE(dialog.shown.empty());
  }
}

// Both services share one scope, so a path added by save is what write_file checks.
TEST(SaveCommand, CancelAnswersNullAndChoosingOpensTheWrite) {
  test::TempFolder dir;
  auto scope = std::make_shared<FileScope>();
  Scripted dialog;
  Service save = makeDialogService(dialog.backend(), scope);
  Service files = makeFileService(scope);
  // A command either answers at once or hands back a task to run; this returns whichever result it
  // produced.
  auto run = [&](const Service& s, const char* command, HostRequest r) {
    CommandStart start = s.commands.at(command)(r);
    return start.answer ? *start.answer : start.task();
  };
  HostRequest ask =
      test::request("plugin:dialog|save",
                    nlohmann::json{{"options",
                                    {{"defaultPath", "qarvo-unicode.txt"},
                                     {"filters", {{{"name", "Text"}, {"extensions", {"txt"}}}}}}}});

  // reply starts empty, so the first dialog cancels: the answer is ok with a null value and
  // nothing is added to the scope.
  HostAnswer cancelled = run(save, "save", ask);
  ASSERT_TRUE(cancelled.ok);
  EXPECT_TRUE(cancelled.value.is_null());
  EXPECT_TRUE(scope->allowed.empty());
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].proposedName, "qarvo-unicode.txt");

  const std::string chosen = dir / "qarvo-unicode.txt";
  // From here on the dialog answers with this path.
  dialog.reply = chosen;
  HostAnswer answered = run(save, "save", ask);
  ASSERT_TRUE(answered.ok);
  EXPECT_EQ(answered.value, chosen);
  // Writing "ok" twice and reading back "ok" also shows that the second write replaced the file
  // rather than appending.
  for (int i = 0; i < 2; ++i) {  // the same path may be written again without a new dialog
    HostAnswer written = run(files, "write_file", test::writeRequest(chosen, Bytes{'o', 'k'}));
    EXPECT_TRUE(written.ok) << written.error;
  }
  EXPECT_EQ(test::readAll(chosen), "ok");
  // A sibling in the same folder stays forbidden: only the chosen file entered the scope, not its
  // folder.
  HostAnswer sibling = run(files, "write_file", test::writeRequest(dir / "x.txt", Bytes{'n'}));
  EXPECT_EQ(sibling.error, "forbidden path: " + dir / "x.txt");
}

}  // namespace
}  // namespace qarvo
