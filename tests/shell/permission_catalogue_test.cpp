// The catalogue's shape: its counts by service and the entries the access policy and users rely on.
#include "config/permission_catalogue.h"

#include <gtest/gtest.h>

namespace qarvo {
namespace {

// A function-local static, built once on first use and shared by every test here; C++ makes its
// initialization thread-safe.
const PermissionCatalogue& catalogue() {
  static const PermissionCatalogue kCatalogue = buildPermissionCatalogue();
  return kCatalogue;
}

// Looks an entry up by service key, then by permission id, both through at.
const PermissionEntry& entry(const std::string& service, const std::string& id) {
  return catalogue().at(service).permissionEntries.at(id);
}

using Strings = std::vector<std::string>;

// Entries need not split into allows and denies: fs has 136 entries but only 27 + 29 prefixed
// ones, the other 80 being ids such as read-meta or scope-home; core has no entries but 9 default
// members that name other services' groups.
TEST(PermissionCatalogue, CountsByService) {
  struct Case {
    const char* key;
    size_t entries, allows, denies, groups, defaultMembers;
  } cases[] = {
      {"core", 0, 0, 0, 0, 9},
      {"core:app", 32, 16, 16, 0, 8},
      {"core:event", 8, 4, 4, 0, 4},
      {"core:image", 10, 5, 5, 0, 5},
      {"core:menu", 44, 22, 22, 0, 22},
      {"core:path", 16, 8, 8, 0, 8},
      {"core:resources", 2, 1, 1, 0, 1},
      {"core:tray", 24, 12, 12, 0, 12},
      {"core:webview", 36, 18, 18, 0, 4},
      {"core:window", 158, 79, 79, 0, 28},
      {"dialog", 10, 5, 5, 0, 3},
      {"fs", 136, 27, 29, 155, 3},
  };
  // Checked first so the iterator walk below cannot pass the end of the catalogue.
  ASSERT_EQ(catalogue().size(), std::size(cases));
  auto key = catalogue().begin();
  size_t entries = 0, scopes = 0;
  for (const Case& c : cases) {
    // The cases must be listed in the catalogue's iteration order, so "core" comes before
    // "core:app" and "dialog" follows "core:window".
    EXPECT_EQ(key->first, c.key);  // byte-wise order
    const ServicePermissions& s = (key++)->second;
    size_t allows = 0, denies = 0;
    for (const auto& [id, e] : s.permissionEntries) {
      EXPECT_EQ(e.permissionId, id);
      EXPECT_FALSE(e.description || e.schemaVersion) << id;
      // starts_with yields a bool, which adds 0 or 1.
      allows += id.starts_with("allow-");
      denies += id.starts_with("deny-");
      if (e.allowScope) scopes += e.allowScope->size();
      if (e.denyScope) scopes += e.denyScope->size();
      // Only entries with a deny scope carry a platform list, as deny-webview-data-linux does
      // below.
      EXPECT_EQ(e.platforms.has_value(), e.denyScope.has_value()) << id;
    }
    EXPECT_EQ(s.permissionEntries.size(), c.entries) << c.key;
    EXPECT_EQ(allows, c.allows) << c.key;
    EXPECT_EQ(denies, c.denies) << c.key;
    EXPECT_EQ(s.permissionGroups.size(), c.groups) << c.key;
    // Every service has a default group named "default" with an empty description.
    ASSERT_TRUE(s.defaultGroup) << c.key;
    EXPECT_EQ(s.defaultGroup->groupId, "default");
    EXPECT_EQ(s.defaultGroup->description, "");
    EXPECT_EQ(s.defaultGroup->members.size(), c.defaultMembers) << c.key;
    EXPECT_FALSE(s.scopeSchema);
    entries += s.permissionEntries.size();
  }
  // 476 is the sum of the entries column (0+32+8+10+44+16+2+24+36+158+10+136); 155 counts scope
  // paths over all allow and deny scopes.
  EXPECT_EQ(entries, 476u);
  EXPECT_EQ(scopes, 155u);
}

// An allow entry may grant more commands than its deny partner takes away: allow-write-file grants
// write_file, open and write, while deny-write-file denies only write_file.
TEST(PermissionCatalogue, NamedEntriesAndTheirExceptions) {
  struct Case {
    const char* service;
    const char* id;
    Strings allow, deny;
  } cases[] = {
      {"core:menu", "allow-set-as-app-menu", {"set_as_app_menu"}, {}},
      {"core:menu", "deny-set-as-app-menu", {}, {"set_as_app_menu"}},
      {"dialog", "allow-ask", {"message"}, {}},
      {"dialog", "allow-confirm", {"message"}, {}},
      {"dialog", "deny-confirm", {}, {"message"}},
      {"dialog", "allow-save", {"save"}, {}},
      {"fs", "allow-write-file", {"write_file", "open", "write"}, {}},
      {"fs", "deny-write-file", {}, {"write_file"}},
      {"fs",
       "allow-read-text-file-lines",
       {"read_text_file_lines", "read_text_file_lines_next"},
       {}},
      {"fs", "deny-read-text-file-lines", {}, {"read_text_file_lines"}},
      {"fs", "read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}, {}},
      {"fs", "scope-home", {}, {}},
  };
  for (const Case& c : cases) {
    const PermissionEntry& e = entry(c.service, c.id);
    EXPECT_EQ(e.allowCommands, c.allow) << c.id;
    EXPECT_EQ(e.denyCommands, c.deny) << c.id;
  }
  // Members keep their order, so positional checks are meaningful.
  EXPECT_EQ(catalogue().at("core").defaultGroup->members.front(), "core:path:default");
  EXPECT_EQ(catalogue().at("core:app").defaultGroup->members[2], "allow-shell-version");
}

TEST(PermissionCatalogue, FileSystemScopesAndGroups) {
  // Flattens an optional scope to its paths, giving an empty list when the scope is absent instead
  // of failing on the optional.
  auto paths = [](const std::optional<std::vector<ScopeEntry>>& scope) {
    Strings out;
    for (const ScopeEntry& s : scope.value_or(std::vector<ScopeEntry>{})) out.push_back(s.path);
    return out;
  };
  EXPECT_EQ(paths(entry("fs", "scope-home").allowScope), (Strings{"$HOME", "$HOME/*"}));
  EXPECT_EQ(paths(entry("fs", "scope-home-index").allowScope), (Strings{"$HOME"}));
  EXPECT_EQ(paths(entry("fs", "scope-home-recursive").allowScope), (Strings{"$HOME", "$HOME/**"}));
  EXPECT_EQ(paths(entry("fs", "scope-app-index").allowScope),
            (Strings{"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}));
  // Only the count is checked for this entry.
  EXPECT_EQ(paths(entry("fs", "scope-app-recursive").allowScope).size(), 10u);
  EXPECT_EQ(paths(entry("fs", "deny-webview-data-windows").denyScope),
            (Strings{"$APPLOCALDATA/EBWebView/**"}));
  EXPECT_EQ(entry("fs", "deny-webview-data-linux").platforms, Strings{"linux"});

  // Group members are compared in order, not as sets.
  const auto& groups = catalogue().at("fs").permissionGroups;
  EXPECT_EQ(groups.at("allow-home-meta").members, (Strings{"read-meta", "scope-home-index"}));
  EXPECT_EQ(groups.at("allow-home-meta-recursive").members,
            (Strings{"read-meta", "scope-home-recursive"}));
  EXPECT_EQ(groups.at("allow-app-write").members, (Strings{"write-all", "scope-app"}));
  EXPECT_EQ(groups.at("write-files").members.size(), 9u);
  EXPECT_EQ(groups.at("deny-default").members,
            (Strings{"deny-webview-data-linux", "deny-webview-data-windows"}));
}

}  // namespace
}  // namespace qarvo
