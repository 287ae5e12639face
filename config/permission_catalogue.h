// The named permissions, permission groups and default group of every service a grant can name.
// The access policy is expanded through it; nothing consults it once start-up is over.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qarvo {

// A scope entry of the file-system service: the JSON object {"path": <pattern>}.
struct ScopeEntry {
  std::string path;  // "$HOME", "$HOME/*", "$HOME/**" or a fixed path below a variable
  bool operator==(const ScopeEntry&) const = default;
};

struct PermissionEntry {
  std::string permissionId;
  std::vector<std::string> allowCommands;
  std::vector<std::string> denyCommands;
  std::optional<std::string> description;
  std::optional<std::vector<ScopeEntry>> allowScope;
  std::optional<std::vector<ScopeEntry>> denyScope;
  std::optional<std::vector<std::string>> platforms;  // "linux", "windows"; absent: every platform
  std::optional<unsigned long long> schemaVersion;
};

struct PermissionGroup {
  std::string groupId;
  std::string description;
  std::vector<std::string> members;  // ids of this service, or "service:key:id" of another
};

struct ServicePermissions {
  std::optional<PermissionGroup> defaultGroup;
  std::optional<std::string> scopeSchema;  // JSON text
  std::map<std::string, PermissionEntry> permissionEntries;
  std::map<std::string, PermissionGroup> permissionGroups;
};

// Keyed "core", "core:app", …, "dialog", "fs"; std::string orders its keys byte by byte.
using PermissionCatalogue = std::map<std::string, ServicePermissions>;

PermissionCatalogue buildPermissionCatalogue();

}  // namespace qarvo
