// Start-up pieces that run before any window: the context thread and its failure, panic reports,
// and the path service's helpers.
#include <gtest/gtest.h>

#include "app/builtin_services.h"
#include "app/context_thread.h"
#include "app/panic.h"
#include "test_request.h"

namespace qarvo {
namespace {

// The body reads its own thread's stack size through pthread_getattr_np; finding ran set right
// after the call shows that runOnContextThread waits for the thread before it returns.
TEST(ContextThread, RunsTheBodyOnABigStackAndWaitsForIt) {
  size_t stack = 0;
  bool ran = false;
  runOnContextThread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    ran = true;
  });
  EXPECT_TRUE(ran);
  EXPECT_GE(stack, kContextStackBytes);
}

// EXPECT_EXIT runs the call in a child process, so exit code 101 ends only that child; the pattern
// must match its whole stderr, with the location given as file:line:column.
TEST(ContextThread, APanicThereEndsTheProcessWith101AndOneLine) {
  EXPECT_EXIT(runOnContextThread([] { panic("the version text did not parse"); }),
              testing::ExitedWithCode(101),
              "thread 'generated context creation' panicked at "
              "tests/shell/startup_test.cpp:[0-9]+:[0-9]+:\n"
              "the version text did not parse\n"
              "the generated context panicked while it was being created\n");
}

TEST(Panic, ReportNamesThreadLocationAndMessage) {
  testing::internal::CaptureStderr();
  // Outside the context thread, panic throws a Panic, which the caller catches and passes to
  // reportPanic under a thread name it picks.
  try {
    panic("could not start Qarvo Converter: " +
          debugDescription("WindowRuntime", "no \"display\""));
  } catch (const Panic& p) {
    reportPanic("main", p);
  }
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(text.starts_with("thread 'main' panicked at tests/shell/startup_test.cpp:")) << text;
  // debugDescription escapes the quotes inside its text, so the expected tail carries them as
  // backslash-quote.
  EXPECT_TRUE(
      text.ends_with(":\ncould not start Qarvo Converter: WindowRuntime(\"no \\\"display\\\"\")\n"))
      << text;
}

TEST(PathService, HelpersAndTheirArgumentTexts) {
  struct Case {
    const char* command;
    nlohmann::json args;
    nlohmann::json expected;  // a string result, or an error text when failing is set
    bool failing = false;
  };
  const Case cases[] = {
      {"basename", {{"path", "/a/b.txt"}}, "b.txt"},
      {"dirname", {{"path", "/a/b.txt"}}, "/a"},
      {"extname", {{"path", "/a/b.txt"}}, "txt"},
      {"extname", {{"path", "/a/b"}}, "Could not get extension", true},
      {"join", {{"paths", {"/a", "b", "c.txt"}}}, "/a/b/c.txt"},
      {"normalize", {{"path", "/a/./b/../c"}}, "/a/c"},
      {"is_absolute", {{"path", "a/b"}}, false},
      {"basename", nlohmann::json::object(),
       "invalid args `path` for command `basename`: command basename missing required key path",
       true},
  };
  // With a default ShellContext the first built-in service is the path one; the assertion stops
  // the test if that order changes.
  const Service path = builtinServices(ShellContext{}).front();
  ASSERT_EQ(path.name, "path");
  for (const Case& c : cases) {
    // The handler is taken from the map by name, so the command key in the request does not choose
    // it.
    CommandStart start = path.commands.at(c.command)(test::request("plugin:path|x", c.args));
    // A command either answers at once or returns a task to run; both cases are resolved here to
    // one HostAnswer.
    HostAnswer a = start.task ? start.task() : *start.answer;
    EXPECT_EQ(a.ok, !c.failing) << c.command;
    if (c.failing)
      EXPECT_EQ(a.error, c.expected.get<std::string>());
    else
      EXPECT_EQ(a.value, c.expected) << c.command;
  }
}

}  // namespace
}  // namespace qarvo
