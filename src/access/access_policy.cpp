/*
 * Expands permission references through the catalogue into per-command grants and denials, freezes
 * them into an authority, and tests each incoming command against it. Expansion walks groups
 * recursively and turns each entry it reaches into keys of the form plugin:<service>|<command>.
 * makeAccessAuthority then takes ownership of the catalogue and the policy. checkCommand looks at
 * denials before grants. callerOriginOf decides whether a sender is the application's own page,
 * and that decides both whether a command is tested at all and which grants can match it.
 */
#include "access/access_policy.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "config/origins.h"

namespace qarvo {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kCorePrefix = "core:";

// "core:window" → "window"; "dialog" → "dialog".
std::string serviceName(std::string_view serviceKey) {
  if (serviceKey.starts_with(kCorePrefix)) serviceKey.remove_prefix(kCorePrefix.size());
  return std::string(serviceKey);
}

// Collects command keys while walking references. Duplicates are kept here and are removed only
// when the policy maps are filled.
struct Expansion {
  const PermissionCatalogue& catalogue;
  std::vector<std::string> allowed;  // command keys in the order they were reached
  std::vector<std::string> denied;

  void reach(std::string_view reference, std::string_view currentService, int depth) {
    // Bounds the recursion, so a group that names itself, directly or through others, ends in an
    // exception rather than a stack overflow. The top level is depth 0, so 33 levels are accepted.
    if (depth > 32) throw std::invalid_argument("permission sets nest too deeply");
    std::string serviceKey(currentService);
    std::string id(reference);
    // The text before the last colon names the service and the rest is the id, so "core:window:x"
    // gives service "core:window" and id "x". A reference without a colon stays in the current
    // service, which at the top level is the empty key.
    if (size_t colon = reference.rfind(':'); colon != std::string_view::npos) {
      serviceKey = std::string(reference.substr(0, colon));
      id = std::string(reference.substr(colon + 1));
    }
    auto service = catalogue.find(serviceKey);
    if (service == catalogue.end()) {
      throw std::invalid_argument("unknown permission " + std::string(reference));
    }
    const ServicePermissions& s = service->second;
    const PermissionGroup* group = nullptr;
    // The id "default" never looks up a group of that name. A service without a default group
    // falls through to looking up an entry called "default".
    if (id == "default") {
      if (s.defaultGroup) group = &*s.defaultGroup;
    } else if (auto g = s.permissionGroups.find(id); g != s.permissionGroups.end()) {
      group = &g->second;
    }
    if (group) {
      // Members resolve relative to the group's own service, so a bare id inside a "core:window"
      // group stays in "core:window".
      for (const std::string& member : group->members) reach(member, serviceKey, depth + 1);
      return;
    }
    auto e = s.permissionEntries.find(id);
    if (e == s.permissionEntries.end()) {
      throw std::invalid_argument("unknown permission " + std::string(reference));
    }
    // An entry of "core:window" that allows "title" yields "plugin:window|title". Only the "core:"
    // prefix is dropped.
    std::string prefix = std::string(kPluginPrefix) + serviceName(serviceKey) + "|";
    for (const std::string& c : e->second.allowCommands) allowed.push_back(prefix + c);
    for (const std::string& c : e->second.denyCommands) denied.push_back(prefix + c);
  }
};

// Each grant carries only window patterns: no webview patterns, no scope id, and the default local
// origin.
CommandGrant grantFor(const std::vector<std::string>& windows) {
  CommandGrant grant;
  for (const std::string& w : windows) grant.windowPatterns.push_back(compileGlob(w));
  return grant;
}

// A local grant matches only a local caller. A remote grant's URL is compiled as a glob and
// matched against the caller's address.
bool originMatches(const CallerOrigin& grant, const CallerOrigin& caller) {
  if (std::holds_alternative<LocalOrigin>(grant))
    return std::holds_alternative<LocalOrigin>(caller);
  const auto* remote = std::get_if<RemoteOrigin>(&caller);
  return remote && globMatches(compileGlob(std::get<RemoteOrigin>(grant).url), remote->url);
}

bool anyMatches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const GlobPattern& p) { return globMatches(p, label); });
}

std::string refusalFor(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

}  // namespace

AccessPolicy expandCapability(const PermissionCatalogue& catalogue,
                              const std::vector<std::string>& permissions,
                              const std::vector<std::string>& windows) {
  Expansion expansion{catalogue, {}, {}};
  for (const std::string& p : permissions) expansion.reach(p, "", 0);
  std::sort(expansion.allowed.begin(), expansion.allowed.end());
  std::sort(expansion.denied.begin(), expansion.denied.end());
  AccessPolicy policy;
  // The contains test keeps the first occurrence, so a command reached through several groups gets
  // a single grant.
  for (const std::string& key : expansion.allowed) {
    if (!policy.grants.contains(key)) policy.grants[key] = {grantFor(windows)};
  }
  for (const std::string& key : expansion.denied) {
    if (!policy.denials.contains(key)) policy.denials[key] = {grantFor(windows)};
  }
  return policy;
}

AccessPolicy buildAccessPolicy(const PermissionCatalogue& catalogue) {
  return expandCapability(catalogue, {"core:default", "dialog:allow-save", "fs:allow-write-file"},
                          {"main"});
}

AccessAuthority makeAccessAuthority(PermissionCatalogue catalogue, AccessPolicy policy) {
  AccessAuthority a;
  a.catalogue = std::move(catalogue);
  a.grants = std::move(policy.grants);
  a.denials = std::move(policy.denials);
  a.scopeStore = std::move(policy.scopeStore);
  a.serviceScopes = std::move(policy.serviceScopes);
  // Every stored scope id starts with an empty cache slot. With a policy from expandCapability the
  // store is empty, so no slot is made.
  for (const auto& [id, rules] : a.scopeStore) a.scopeCache.emplace(id, std::nullopt);
  a.appCommandsGoverned = policy.appCommandsGoverned;
  return a;
}

AccessDecision checkCommand(const AccessAuthority& authority, std::string_view commandKey,
                            std::string_view windowLabel, std::string_view webviewLabel,
                            const CallerOrigin& origin) {
  using Outcome = AccessDecision::Outcome;
  // The channel's fetch command is never tested and passes for any caller.
  if (commandKey == kChannelFetchCommand) return {Outcome::untested, {}, {}};
  bool remote = std::holds_alternative<RemoteOrigin>(origin);
  // A local page's command without the plugin: prefix is tested only when application commands are
  // governed. Remote callers are always tested.
  if (!commandKey.starts_with(kPluginPrefix) && !remote && !authority.appCommandsGoverned) {
    return {Outcome::untested, {}, {}};
  }
  std::string key(commandKey);
  // A matching denial wins before grants are considered, and it compares only the origin, not the
  // window or webview label.
  if (auto denied = authority.denials.find(key); denied != authority.denials.end()) {
    for (const CommandGrant& d : denied->second) {
      if (originMatches(d.origin, origin)) return {Outcome::refused, {}, refusalFor(key)};
    }
  }
  auto granted = authority.grants.find(key);
  // Anything the capability never reached has no entry and is refused.
  if (granted == authority.grants.end()) return {Outcome::refused, {}, refusalFor(key)};
  AccessDecision decision{Outcome::allowed, {}, {}};
  for (const CommandGrant& g : granted->second) {
    // A grant with grants from expandCapability can match only through its window patterns, for
    // example the label "main".
    if (originMatches(g.origin, origin) && (anyMatches(g.webviewPatterns, webviewLabel) ||
                                            anyMatches(g.windowPatterns, windowLabel))) {
      decision.grants.push_back(g);
    }
  }
  // The key is known, but no grant fits this caller, for example a window with another label.
  if (decision.grants.empty()) return {Outcome::refused, {}, refusalFor(key)};
  return decision;
}

CallerOrigin callerOriginOf(std::string_view pageUrl,
                            const std::vector<std::string>& otherCustomSchemes) {
  // Scheme and host of an absolute address, lower-cased; empty when it has none.
  auto split = [](std::string_view url) {
    std::pair<std::string, std::string> parts;
    size_t colon = url.find(':');
    // Without a colon both parts stay empty, so the page is treated as remote below.
    if (colon == std::string_view::npos) return parts;
    for (char c : url.substr(0, colon)) parts.first.push_back(char(std::tolower((unsigned char)c)));
    std::string_view rest = url.substr(colon + 1);
    if (rest.starts_with("//")) {
      rest.remove_prefix(2);
      rest = rest.substr(0, rest.find_first_of("/?#"));
      if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
      if (size_t port = rest.rfind(':');
          port != std::string_view::npos && rest.find(']') == std::string_view::npos) {
        rest = rest.substr(0, port);
      }
      for (char c : rest) parts.second.push_back(char(std::tolower((unsigned char)c)));
    }
    return parts;
  };
  auto page = split(pageUrl);
  auto own = split(kAssetOrigin);
  // Scheme and host must both equal those of the asset origin. An address without a scheme never
  // matches.
  if (!page.first.empty() && page == own) return LocalOrigin{};
  // Any address on another registered custom scheme counts as local, whatever its host. The
  // lower-cased scheme is compared with the list entries exactly as given.
  if (!page.first.empty() && std::find(otherCustomSchemes.begin(), otherCustomSchemes.end(),
                                       page.first) != otherCustomSchemes.end()) {
    return LocalOrigin{};
  }
  return RemoteOrigin{std::string(pageUrl)};
}

AccessDecision LockedAccessAuthority::check(std::string_view commandKey,
                                            std::string_view windowLabel,
                                            std::string_view webviewLabel,
                                            const CallerOrigin& origin) const {
  // Serializes checks from different threads over the shared authority.
  std::lock_guard guard(lock_);
  return checkCommand(authority_, commandKey, windowLabel, webviewLabel, origin);
}

}  // namespace qarvo
