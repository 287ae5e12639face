// The compiled-in configuration of the desktop shell: identity, the one window, the security
// settings the page is served under, build locations and packaging. Built once at start-up.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/content_security_policy.h"
#include "config/window_settings.h"

namespace qarvo {

struct Url {
  std::string scheme;  // lower case
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path;  // "/" at least
};

// Absolute "scheme://host[:port][/path]" addresses only; throws std::invalid_argument otherwise.
Url parseUrl(std::string_view text);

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
  std::optional<Url> devServerUrl;  // never used: the page is always served from the asset table
  std::string frontendDir;
  std::vector<std::string> bundleIcons;
  RuntimeInstallMode runtimeInstallMode;
  std::map<std::string, std::string> serviceSettings;  // service name → its settings as JSON text
};

inline constexpr std::string_view kProductName = "Qarvo Converter";
inline constexpr std::string_view kProductVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "org.qarvo.converter";
inline constexpr std::string_view kDevServerAddress = "http://127.0.0.1:3000/";

// Throws (through parseUrl) only if the compiled-in development address were malformed.
ShellConfig buildShellConfig();

}  // namespace qarvo
