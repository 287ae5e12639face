// The expanded access policy and the test every host command passes.
#include "access/access_policy.h"

#include <gtest/gtest.h>

namespace qarvo {
namespace {

// Builds the catalogue, the policy and the authority once, on first use, and every test shares the
// resulting const object; a test that changes it works on its own copy.
const AccessAuthority& authority() {
  static const AccessAuthority kAuthority = [] {
    PermissionCatalogue catalogue = buildPermissionCatalogue();
    AccessPolicy policy = buildAccessPolicy(catalogue);
    return makeAccessAuthority(std::move(catalogue), std::move(policy));
  }();
  return kAuthority;
}

// The allowed commands by service, written out independently of the catalogue.
const std::vector<std::pair<std::string, std::vector<std::string>>> kAllowed = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
      "supports_multiple_windows", "version"}},
    {"dialog", {"save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs", {"open", "write", "write_file"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"}},
};

// kAllowed names 96 commands across 11 services; each becomes "plugin:<service>|<command>" and the
// list is sorted. Comparing the whole vector with the keys in iteration order checks that no key
// is missing, none is extra and grants yields them in sorted order.
TEST(AccessPolicy, ExpandsTheCapabilityInto96OrderedGrants) {
  std::vector<std::string> expected;
  for (const auto& [service, commands] : kAllowed) {
    for (const auto& c : commands) expected.push_back("plugin:" + service + "|" + c);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> keys;
  for (const auto& [key, grants] : authority().grants) {
    keys.push_back(key);
    // Every key has exactly one grant with no scope id, the single window pattern "main", no
    // webview patterns and callers from the local origin only.
    ASSERT_EQ(grants.size(), 1u) << key;
    const CommandGrant& g = grants.front();
    EXPECT_FALSE(g.scopeId);
    ASSERT_EQ(g.windowPatterns.size(), 1u);
    EXPECT_EQ(g.windowPatterns.front().source, "main");
    EXPECT_TRUE(g.webviewPatterns.empty());
    EXPECT_TRUE(std::holds_alternative<LocalOrigin>(g.origin));
  }
  EXPECT_EQ(keys.size(), 96u);
  EXPECT_EQ(keys, expected);
  // Nothing is denied and nothing is scoped, and application commands are not governed, which is
  // why "greet" from a local caller comes back untested below.
  EXPECT_TRUE(authority().denials.empty());
  EXPECT_TRUE(authority().scopeStore.empty() && authority().scopeCache.empty());
  EXPECT_TRUE(authority().serviceScopes.empty());
  EXPECT_FALSE(authority().appCommandsGoverned);
}

// Keys match exactly: case counts ("plugin:FS") and a trailing space is not trimmed. The window
// label must match "main" whole, while the webview label is not checked because the grant lists no
// webview patterns. A remote caller is refused even for a granted command. "greet" is untested for
// a local caller and refused for a remote one, and the channel fetch command is untested even from
// a remote caller in another window.
TEST(AccessPolicy, ChecksEachCommandAgainstItsGrants) {
  using O = AccessDecision::Outcome;
  const CallerOrigin local = LocalOrigin{}, remote = RemoteOrigin{"https://example.org/"};
  struct Case {
    std::string key, window, webview;
    CallerOrigin origin;
    O outcome;
  } cases[] = {
      {"plugin:dialog|save", "main", "main", local, O::allowed},
      {"plugin:fs|write_file", "main", "main", local, O::allowed},
      {"plugin:fs|write_file", "main", "other-view", local, O::allowed},
      {"plugin:tray|set_title", "main", "main", local, O::allowed},
      {"plugin:dialog|open", "main", "main", local, O::refused},
      {"plugin:dialog|message", "main", "main", local, O::refused},
      {"plugin:fs|read_file", "main", "main", local, O::refused},
      {"plugin:FS|write_file", "main", "main", local, O::refused},
      {"plugin:fs|write_file ", "main", "main", local, O::refused},
      {"plugin:fs|write_file", "Main", "main", local, O::refused},
      {"plugin:fs|write_file", "main2", "main", local, O::refused},
      {"plugin:fs|write_file", "", "main", local, O::refused},
      {"plugin:fs|write_file", "main", "main", remote, O::refused},
      {std::string(kChannelFetchCommand), "other", "other", remote, O::untested},
      {"greet", "main", "main", local, O::untested},
      {"greet", "main", "main", remote, O::refused},
  };
  for (const Case& c : cases) {
    AccessDecision d = checkCommand(authority(), c.key, c.window, c.webview, c.origin);
    EXPECT_EQ(d.outcome, c.outcome) << c.key << " from " << c.window;
    // A refusal carries a message naming the key exactly as it was asked for.
    if (c.outcome == O::refused) {
      EXPECT_EQ(d.refusal, "Command " + c.key + " not allowed by ACL");
    }
    // An allowed decision returns the grants that matched, one per key here.
    if (c.outcome == O::allowed) {
      EXPECT_EQ(d.grants.size(), 1u);
    }
  }
}

// A denial entry beats the grant for the same key, even when the denial is a default-built grant.
// Once appCommandsGoverned is set, "greet", which has no grant, no longer passes.
TEST(AccessPolicy, DenialsWinAndGovernedApplicationCommandsAreTested) {
  AccessAuthority a = authority();
  a.denials["plugin:dialog|save"] = {CommandGrant{}};
  EXPECT_FALSE(checkCommand(a, "plugin:dialog|save", "main", "main", LocalOrigin{}).passes());
  a.appCommandsGoverned = true;
  EXPECT_FALSE(checkCommand(a, "greet", "main", "main", LocalOrigin{}).passes());
}

// Local means the qarvo scheme with host localhost, matched regardless of case and port. Another
// host, or http with localhost, is remote. A URL whose scheme is in the extra list counts as local
// whatever its host, and the empty string and about:blank are remote.
TEST(AccessPolicy, ClassifiesCallers) {
  struct Case {
    const char* url;
    bool local;
  } cases[] = {{"qarvo://localhost/index.html", true},
               {"QARVO://LOCALHOST/", true},
               {"qarvo://localhost:8080/x", true},
               {"qarvo://other/index.html", false},
               {"http://localhost/index.html", false},
               {"https://example.org/", false},
               {"extra://anything/", true},
               {"", false},
               {"about:blank", false}};
  for (const Case& c : cases) {
    CallerOrigin o = callerOriginOf(c.url, {"extra"});
    EXPECT_EQ(std::holds_alternative<LocalOrigin>(o), c.local) << c.url;
  }
}

// Each of these throws invalid_argument: an unknown permission in a known service, an unknown
// service, and a window pattern with an unclosed bracket that cannot compile.
TEST(AccessPolicy, RejectsWhatItCannotExpandOrCompile) {
  PermissionCatalogue catalogue = buildPermissionCatalogue();
  EXPECT_THROW(expandCapability(catalogue, {"fs:allow-nothing"}, {"main"}), std::invalid_argument);
  EXPECT_THROW(expandCapability(catalogue, {"nowhere:default"}, {"main"}), std::invalid_argument);
  EXPECT_THROW(expandCapability(catalogue, {"dialog:allow-save"}, {"ma[in"}),
               std::invalid_argument);
}

// A pattern must cover the whole label, so "m*n" fails on "mainly". "?" takes one character,
// brackets give sets, ranges and "!" negation, "*" also matches the empty label, and the non-ASCII
// "ü" matches itself.
TEST(GlobPattern, MatchesWholeLabels) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  } cases[] = {{"main", "main", true},    {"main", "main2", false},   {"main", "Main", false},
               {"m*", "main", true},      {"m*n", "mainly", false},   {"?ain", "main", true},
               {"[mn]ain", "nain", true}, {"[!m]ain", "main", false}, {"[a-c]*", "b", true},
               {"*", "", true},           {"ü?", "üx", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(globMatches(compileGlob(c.pattern), c.label), c.matches)
        << c.pattern << " " << c.label;
  }
}

// The locked wrapper, built from the shared authority, passes a granted command just as
// checkCommand does.
TEST(LockedAccessAuthority, ChecksUnderItsLock) {
  LockedAccessAuthority locked(authority());
  EXPECT_TRUE(locked.check("plugin:fs|write_file", "main", "main", LocalOrigin{}).passes());
}

}  // namespace
}  // namespace qarvo
