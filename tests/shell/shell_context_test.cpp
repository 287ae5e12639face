// The run function's view of the generated context: the window it creates, the page it serves, and
// the access check with the caller taken from the web view.
#include "app/shell_context.h"

#include <gtest/gtest.h>

#include "config/window_settings.h"
#include "test_request.h"

namespace qarvo {
namespace {

// The main window's own numbers are asserted once, on its settings (app_context_test); here the
// window is built from whatever they are.
TEST(ShellContext, OneMainWindowFromItsSettings) {
  ShellContext c = createShellContext();
  ASSERT_EQ(c.windows.size(), 1u);
  const platform::WindowOptions& w = c.windows[0];
  const WindowSettings s = mainWindowSettings();
  EXPECT_EQ(w.label, s.label);
  EXPECT_EQ(w.title, s.title);
  EXPECT_EQ(w.width, int(s.width));
  EXPECT_EQ(w.height, int(s.height));
  EXPECT_EQ(w.minWidth, s.minWidth);
  EXPECT_EQ(w.minHeight, s.minHeight);
  EXPECT_EQ(w.maxWidth, std::nullopt);
  EXPECT_EQ(w.resizable, s.resizable);
  EXPECT_EQ(w.url, "qarvo://localhost/index.html");
  EXPECT_EQ(c.productName, "Qarvo Converter");
  EXPECT_EQ(c.version, "0.1.0");
}

TEST(ShellContext, ServesThePageFromTheEmbeddedTable) {
  ShellContext c = createShellContext();
  platform::AssetResponse page = c.serve("qarvo://localhost/");
  EXPECT_EQ(page.status, 200);
  ASSERT_GE(page.headers.size(), 2u);
  EXPECT_EQ(page.headers[0].first, "Access-Control-Allow-Origin");
  EXPECT_EQ(page.headers[0].second, "qarvo://localhost");
  EXPECT_EQ(page.headers[1].second, "text/html");
  EXPECT_FALSE(page.body.empty());
}

TEST(ShellContext, AccessCheckUsesTheRealCaller) {
  struct Case {
    const char* command;
    const char* window;
    const char* page;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:dialog|save", "main", "qarvo://localhost/index.html", true},
      {"plugin:fs|write_file", "main", "qarvo://localhost/", true},
      {"plugin:fs|write_file", "Main", "qarvo://localhost/", false},
      {"plugin:fs|write_file", "main2", "qarvo://localhost/", false},
      {"plugin:fs|write_file", "main", "http://example.com/", false},
      {"plugin:dialog|message", "main", "qarvo://localhost/", false},
      {"plugin:fs|read_file", "main", "qarvo://localhost/", false},
  };
  ShellContext c = createShellContext();
  for (const Case& k : cases) {
    HostRequest r = test::request(k.command);
    r.windowLabel = k.window;
    r.pageUrl = k.page;
    std::optional<std::string> refusal = c.check(r);
    EXPECT_EQ(!refusal.has_value(), k.allowed) << k.command << " " << k.window << " " << k.page;
    if (refusal) {
      EXPECT_EQ(*refusal, "Command " + std::string(k.command) + " not allowed by ACL");
    }
  }
}

}  // namespace
}  // namespace qarvo
