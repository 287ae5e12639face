// The start-up record the desktop shell is built from: the configuration, the package
// information, the default window icon, the access authority and the embedded asset table.
// createAppContext runs on the context-creation thread; a failed parse there is a ContextPanic.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/embedded_asset_table.h"
#include "config/access_policy.h"
#include "config/shell_config.h"

namespace qarvo {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> preRelease;
  std::vector<std::string> buildMetadata;
  bool operator==(const SemanticVersion&) const = default;
};

// "1.2.3", "1.2.3-rc.1+build.5"; throws std::invalid_argument otherwise.
SemanticVersion parseSemanticVersion(std::string_view text);

struct PackageMetadata {
  std::string appName;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string packageName;
};

struct WindowIcon {
  std::vector<std::uint8_t> rgba;  // red, green, blue, alpha; rows from the top
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  ShellConfig shellConfig;
  PackageMetadata packageInfo;
  std::optional<WindowIcon> defaultWindowIcon;
  AccessAuthority accessAuthority;
  std::unique_ptr<const EmbeddedAssetTable> assets;
  std::optional<std::vector<std::string>> globalScripts;  // none: pages get no global interface
};

// A failure that must end start-up: where it happened and why. The thread that runs
// createAppContext catches it and reports thread name, `where` and what().
struct ContextPanic : std::runtime_error {
  ContextPanic(const std::string& message, std::source_location where)
      : std::runtime_error(message), where(where) {}
  std::source_location where;
};

// Builds the whole record. Throws ContextPanic if one of its three parses fails (they cannot, with
// the compiled-in texts). `largeIconWidth`/`Height` are the platform's large-icon size; 0 or less
// means 32.
AppContext createAppContext(const EmbeddedAssetTable& assets, int largeIconWidth = 32,
                            int largeIconHeight = 32);

// The program's icon (a multi-size ICO compiled into the executable).
std::span<const std::uint8_t> applicationIconResource();

// The icon image that best fits the requested size, as RGBA of exactly that size; nothing when the
// resource is missing or holds no usable 32-bit image. Never throws.
std::optional<WindowIcon> loadDefaultWindowIcon(int width, int height);
std::optional<WindowIcon> decodeWindowIcon(std::span<const std::uint8_t> ico, int width,
                                           int height);

}  // namespace qarvo
