// The catalogue is compact data plus the naming rule: every command of a service gets an "allow-"
// and a "deny-" entry, and only the exceptions and the file-system service's scopes and bundles
// are spelled out.
#include "config/permission_catalogue.h"

#include <algorithm>
#include <string_view>

#include "config/core_services.h"

namespace qarvo {

namespace {

using Names = std::vector<std::string_view>;

// addCommandEntries gives each of these commands an "allow-" and a "deny-" entry. Underscores
// become dashes in the ids, while the command name stays as written, so "read_text_file" gets
// "allow-read-text-file" allowing "read_text_file".
const Names kFsCommands = {"copy_file",
                           "create",
                           "exists",
                           "fstat",
                           "ftruncate",
                           "lstat",
                           "mkdir",
                           "open",
                           "read",
                           "read_dir",
                           "read_file",
                           "read_text_file",
                           "read_text_file_lines",
                           "read_text_file_lines_next",
                           "remove",
                           "rename",
                           "seek",
                           "size",
                           "start_accessing_security_scoped_resource",
                           "stat",
                           "stop_accessing_security_scoped_resource",
                           "truncate",
                           "unwatch",
                           "watch",
                           "write",
                           "write_file",
                           "write_text_file"};

// name builds the ids of a place's scopes and groups, and variable is the path variable the scopes
// cover.
struct Place {
  std::string_view name;
  std::string_view variable;
};

// Each place gives three scope entries and six groups. For example, "home" yields "scope-home",
// "scope-home-index" and "scope-home-recursive" over $HOME, and "allow-home-read" through
// "allow-home-meta-recursive".
const std::vector<Place> kPlaces = {{"appcache", "$APPCACHE"}, {"appconfig", "$APPCONFIG"},
                                    {"appdata", "$APPDATA"},   {"applocaldata", "$APPLOCALDATA"},
                                    {"applog", "$APPLOG"},     {"audio", "$AUDIO"},
                                    {"cache", "$CACHE"},       {"config", "$CONFIG"},
                                    {"data", "$DATA"},         {"desktop", "$DESKTOP"},
                                    {"document", "$DOCUMENT"}, {"download", "$DOWNLOAD"},
                                    {"exe", "$EXE"},           {"font", "$FONT"},
                                    {"home", "$HOME"},         {"localdata", "$LOCALDATA"},
                                    {"log", "$LOG"},           {"picture", "$PICTURE"},
                                    {"public", "$PUBLIC"},     {"resource", "$RESOURCE"},
                                    {"runtime", "$RUNTIME"},   {"temp", "$TEMP"},
                                    {"template", "$TEMPLATE"}, {"video", "$VIDEO"}};

// The application's own places, in the order "scope-app" lists them.
const Names kAppPlaceVariables = {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE",
                                  "$APPLOG"};

// commands holds raw command names, not entry ids. Each bundle becomes one entry allowing all of
// them.
struct Bundle {
  std::string_view id;
  Names commands;
};

// The place groups refer to "read-all" and "read-meta" by these ids.
const std::vector<Bundle> kFsCommandBundles = {
    {"read-all",
     {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch", "unwatch"}},
    {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
    {"read-files",
     {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
    {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}}};

// These are entry ids, not commands. allow-mkdir must stay first, because "write-files" is
// everything after the first element.
const Names kWriteAll = {"allow-mkdir",          "allow-create", "allow-copy-file",
                         "allow-remove",         "allow-rename", "allow-truncate",
                         "allow-ftruncate",      "allow-write",  "allow-write-file",
                         "allow-write-text-file"};

const Names kWebviewDataLinux = {
    "$APPLOCALDATA/CacheStorage/**",     "$APPLOCALDATA/cookies",
    "$APPLOCALDATA/hsts-storage.sqlite", "$APPLOCALDATA/serviceworkers/**",
    "$APPLOCALDATA/WebKitCache/**",      "$APPLOCALDATA/databases/**",
    "$APPLOCALDATA/localstorage/**",     "$APPLOCALDATA/mediakeys/**",
    "$APPLOCALDATA/storage/**"};

// Copies the views into owning strings, as the entries and groups need.
std::vector<std::string> strings(const Names& names) { return {names.begin(), names.end()}; }

// "copy_file" becomes "copy-file".
std::string dashed(std::string_view command) {
  std::string id(command);
  std::replace(id.begin(), id.end(), '_', '-');
  return id;
}

PermissionEntry entry(std::string id, std::vector<std::string> allow,
                      std::vector<std::string> deny = {}) {
  PermissionEntry e;
  e.permissionId = std::move(id);
  e.allowCommands = std::move(allow);
  e.denyCommands = std::move(deny);
  return e;
}

// The id is copied before e is moved. Assigning by id means a later entry with the same id
// replaces an earlier one.
void add(ServicePermissions& service, PermissionEntry e) {
  std::string id = e.permissionId;
  service.permissionEntries[id] = std::move(e);
}

// The group's description is left empty, and the group is stored under its own id.
void addGroup(ServicePermissions& service, std::string id, std::vector<std::string> members) {
  service.permissionGroups[id] = PermissionGroup{id, "", std::move(members)};
}

// "allow-<command>" and "deny-<command>" for each command.
void addCommandEntries(ServicePermissions& service, const Names& commands) {
  for (std::string_view c : commands) {
    add(service, entry("allow-" + dashed(c), {std::string(c)}));
    add(service, entry("deny-" + dashed(c), {}, {std::string(c)}));
  }
}

PermissionGroup defaultGroup(std::vector<std::string> members) {
  return PermissionGroup{"default", "", std::move(members)};
}

// A scope entry allows no commands and carries only allowScope paths.
PermissionEntry scopeEntry(std::string id, std::vector<ScopeEntry> paths) {
  PermissionEntry e = entry(std::move(id), {});
  e.allowScope = std::move(paths);
  return e;
}

// The plain, "-index" and "-recursive" scope entries over a list of folder variables.
void addPlaceScopes(ServicePermissions& fs, std::string_view place, const Names& variables) {
  std::vector<ScopeEntry> plain, index, recursive;
  for (std::string_view v : variables) {
    std::string var(v);
    plain.insert(plain.end(), {{var}, {var + "/*"}});
    index.push_back({var});
    recursive.insert(recursive.end(), {{var}, {var + "/**"}});
  }
  std::string base = "scope-" + std::string(place);
  add(fs, scopeEntry(base, plain));
  add(fs, scopeEntry(base + "-index", index));
  add(fs, scopeEntry(base + "-recursive", recursive));
}

// Each group pairs a command bundle with a scope entry. "write-all" is itself a group, defined in
// fileSystemService.
void addPlaceGroups(ServicePermissions& fs, std::string_view place) {
  std::string allow = "allow-" + std::string(place), scope = "scope-" + std::string(place);
  addGroup(fs, allow + "-read", {"read-all", scope});
  addGroup(fs, allow + "-read-recursive", {"read-all", scope + "-recursive"});
  addGroup(fs, allow + "-write", {"write-all", scope});
  addGroup(fs, allow + "-write-recursive", {"write-all", scope + "-recursive"});
  addGroup(fs, allow + "-meta", {"read-meta", scope + "-index"});
  addGroup(fs, allow + "-meta-recursive", {"read-meta", scope + "-recursive"});
}

ServicePermissions fileSystemService() {
  ServicePermissions fs;
  // The default group names groups by id, and those groups are added further down.
  fs.defaultGroup = defaultGroup(
      {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});
  // The generic entries must come first, because the two adds below replace
  // "allow-read-text-file-lines" and "allow-write-file" with wider command lists. Reversing the
  // order would undo that.
  addCommandEntries(fs, kFsCommands);
  add(fs,
      entry("allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"}));
  add(fs, entry("allow-write-file", {"write_file", "open", "write"}));

  // Each place gets scopes over its single variable. "app" covers all five of the application's
  // variables at once.
  for (const Place& p : kPlaces) addPlaceScopes(fs, p.name, {p.variable});
  addPlaceScopes(fs, "app", kAppPlaceVariables);
  // "scope" allows neither commands nor paths.
  add(fs, entry("scope", {}));
  for (const Bundle& b : kFsCommandBundles) add(fs, entry(std::string(b.id), strings(b.commands)));

  PermissionEntry linux = entry("deny-webview-data-linux", {});
  PermissionEntry windows = entry("deny-webview-data-windows", {});
  // denyScope starts empty, so it is engaged before paths are pushed onto it.
  linux.denyScope.emplace();
  for (std::string_view p : kWebviewDataLinux) linux.denyScope->push_back({std::string(p)});
  windows.denyScope = std::vector<ScopeEntry>{{"$APPLOCALDATA/EBWebView/**"}};
  // platforms limits each deny entry to its own system.
  linux.platforms = std::vector<std::string>{"linux"};
  windows.platforms = std::vector<std::string>{"windows"};
  add(fs, std::move(linux));
  add(fs, std::move(windows));

  // "write-files" is "write-all" without "allow-mkdir".
  addGroup(fs, "write-all", strings(kWriteAll));
  addGroup(fs, "write-files", {kWriteAll.begin() + 1, kWriteAll.end()});
  for (const Place& p : kPlaces) addPlaceGroups(fs, p.name);
  addPlaceGroups(fs, "app");
  addGroup(fs, "create-app-specific-dirs", {"allow-mkdir", "scope-app-index"});
  addGroup(
      fs, "read-app-specific-dirs-recursive",
      {"allow-read-dir", "allow-read-file", "allow-read-text-file", "allow-read-text-file-lines",
       "allow-read-text-file-lines-next", "allow-exists", "scope-app-recursive"});
  // The default denial combines both platform entries, and each applies only on its own platform.
  addGroup(fs, "deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"});
  return fs;
}

ServicePermissions dialogService() {
  ServicePermissions dialog;
  dialog.defaultGroup = defaultGroup({"allow-message", "allow-save", "allow-open"});
  // Gives message, open and save their usual allow and deny entries.
  addCommandEntries(dialog, {"message", "open", "save"});
  // Asking and confirming are messages with buttons.
  for (std::string_view alias : {"ask", "confirm"}) {
    // "allow-ask" and "allow-confirm" both reduce to the message command, so allowing one allows
    // all messages.
    add(dialog, entry("allow-" + std::string(alias), {"message"}));
    add(dialog, entry("deny-" + std::string(alias), {}, {"message"}));
  }
  return dialog;
}

}  // namespace

PermissionCatalogue buildPermissionCatalogue() {
  PermissionCatalogue catalogue;
  ServicePermissions core;
  // The "core" service has only a default group, which names each built-in service's default
  // group.
  core.defaultGroup =
      defaultGroup({"core:path:default", "core:event:default", "core:window:default",
                    "core:webview:default", "core:app:default", "core:image:default",
                    "core:resources:default", "core:menu:default", "core:tray:default"});
  catalogue["core"] = std::move(core);
  for (const CoreService& s : kCoreServices) {
    ServicePermissions service;
    std::vector<std::string> members;
    // The default group lists the allow ids of the default commands in their given order. For
    // example, command "set_title" gives "allow-set-title".
    for (std::string_view c : s.defaultCommands) members.push_back("allow-" + dashed(c));
    service.defaultGroup = defaultGroup(std::move(members));
    addCommandEntries(service, s.defaultCommands);
    // Commands outside the default group still get allow and deny entries, so they can be granted
    // one by one.
    addCommandEntries(service, s.furtherCommands);
    // Services are keyed with their prefix, such as "core:app", which matches the names in the
    // "core" default group.
    catalogue[std::string(s.key)] = std::move(service);
  }
  catalogue["dialog"] = dialogService();
  // These come after the loop, so a core service keyed "dialog" or "fs" would be replaced here.
  catalogue["fs"] = fileSystemService();
  return catalogue;
}

}  // namespace qarvo
