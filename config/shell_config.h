// The compiled-in configuration of the desktop shell: identity, the one window, the security
// settings the page is served under, build locations and packaging. Built once at start-up.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/content_security_policy.h"
#include "config/window_settings.h"

namespace qarvo {

// Where the web view's runtime comes from: the installed one, unless a fixed copy is bundled.
struct RuntimeInstallMode {
  std::optional<std::string> fixedRuntimeFolder;
};

struct ShellConfig {
  std::optional<std::string> productName;
  std::optional<std::string> version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  std::optional<std::string> contentSecurityPolicy;
  std::optional<std::string> developmentPolicy;
  DisablePolicyCompletion disablePolicyCompletion = false;
  bool lockObjectPrototype = false;
  std::optional<std::vector<std::pair<std::string, std::string>>> extraResponseHeaders;
  std::string frontendDir;
  std::vector<std::string> bundleIcons;
  RuntimeInstallMode runtimeInstallMode;
  std::map<std::string, std::string> serviceSettings;  // service name → its settings as JSON text
};

inline constexpr std::string_view kProductName = "Qarvo Converter";
inline constexpr std::string_view kProductVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "org.qarvo.converter";
// The page is always served from the embedded asset table: there is no development server.
ShellConfig buildShellConfig();

}  // namespace qarvo
