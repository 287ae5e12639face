// The start-up record the desktop shell is built from: the configuration, the package
// information, the default window icon, the access authority and the embedded asset table.
// createAppContext runs on the context-creation thread; a failed parse there is a Panic of that
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/access_policy.h"
#include "app/semantic_version.h"
#include "assets/embedded_asset_table.h"
#include "config/shell_config.h"
#include "core/window_icon.h"

namespace qarvo {

struct PackageMetadata {
  std::string appName;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string packageName;
};

struct AppContext {
  ShellConfig shellConfig;
  PackageMetadata packageInfo;
  std::optional<WindowIcon> defaultWindowIcon;
  AccessAuthority accessAuthority;
  std::unique_ptr<const EmbeddedAssetTable> assets;
  std::optional<std::vector<std::string>> globalScripts;  // none: pages get no global interface
};

// Builds the whole record. Throws Panic if one of its three parses fails (they cannot, with the
// compiled-in texts). `largeIconWidth`/`Height` are the platform's large-icon size; 0 or less
// means 32.
AppContext createAppContext(const EmbeddedAssetTable& assets, int largeIconWidth = 32,
                            int largeIconHeight = 32);

}  // namespace qarvo
