// Which host commands the page may send, from which windows and pages: the expansion of the
// application's capability through the permission catalogue, and the test every command passes
// before it reaches its service.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/page_channel.h"
#include "config/permission_catalogue.h"
#include "text/glob_pattern.h"

namespace qarvo {

// The application's own pages, or a page elsewhere (its address, or for a grant a URL pattern).
struct LocalOrigin {
  bool operator==(const LocalOrigin&) const = default;
};
struct RemoteOrigin {
  std::string url;
  bool operator==(const RemoteOrigin&) const = default;
};
using CallerOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
  std::optional<std::uint64_t> scopeId;
  std::vector<GlobPattern> windowPatterns;
  std::vector<GlobPattern> webviewPatterns;
  CallerOrigin origin = LocalOrigin{};
};

struct ScopeRules {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

using GrantMap = std::map<std::string, std::vector<CommandGrant>>;

struct AccessPolicy {
  GrantMap grants;
  GrantMap denials;
  std::map<std::uint64_t, ScopeRules> scopeStore;
  std::map<std::string, ScopeRules> serviceScopes;  // application commands: "__app-acl__"
  bool appCommandsGoverned = false;
};

// The grants of the capability, expanded through `catalogue` ("core:default" etc.); each grant's
// window patterns are compiled here. Throws std::invalid_argument for a pattern that does not
// compile or a permission the catalogue lacks.
AccessPolicy expandCapability(const PermissionCatalogue& catalogue,
                              const std::vector<std::string>& permissions,
                              const std::vector<std::string>& windows);

// The program's own: core:default, dialog:allow-save and fs:allow-write-file for window "main".
AccessPolicy buildAccessPolicy(const PermissionCatalogue& catalogue);

struct AccessAuthority {
  PermissionCatalogue catalogue;
  GrantMap grants;
  GrantMap denials;
  std::map<std::uint64_t, ScopeRules> scopeStore;
  std::map<std::string, ScopeRules> serviceScopes;
  std::map<std::uint64_t, std::optional<ScopeRules>> scopeCache;
  // No service of this program reads a service scope (the file scope alone decides a write), so
  // this cache of converted service scopes stays empty.
  std::map<std::string, ScopeRules> serviceScopeCache;
  bool appCommandsGoverned = false;
};

AccessAuthority makeAccessAuthority(PermissionCatalogue catalogue, AccessPolicy policy);

struct AccessDecision {
  enum class Outcome { untested, allowed, refused };
  Outcome outcome = Outcome::refused;
  std::vector<CommandGrant> grants;  // the matching grants when allowed
  std::string refusal;               // "Command <key> not allowed by ACL" when refused

  bool passes() const { return outcome != Outcome::refused; }
};

AccessDecision checkCommand(const AccessAuthority& authority, std::string_view commandKey,
                            std::string_view windowLabel, std::string_view webviewLabel,
                            const CallerOrigin& origin);

// local when the page's address has the scheme and host of the asset origin, or lies on another
// custom scheme registered with the shell; otherwise remote with that address.
CallerOrigin callerOriginOf(std::string_view pageUrl,
                            const std::vector<std::string>& otherCustomSchemes = {});

// The authority as the shell keeps it: one lock around every test and every scope read.
class LockedAccessAuthority {
 public:
  explicit LockedAccessAuthority(AccessAuthority authority) : authority_(std::move(authority)) {}

  AccessDecision check(std::string_view commandKey, std::string_view windowLabel,
                       std::string_view webviewLabel, const CallerOrigin& origin) const;

 private:
  mutable std::mutex lock_;
  AccessAuthority authority_;
};

}  // namespace qarvo
