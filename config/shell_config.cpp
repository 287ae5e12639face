/*
 * Assembles the compiled-in shell configuration from the product constants and the main window's
 * settings. Every key it does not set keeps its default.
 */
#include "config/shell_config.h"

namespace qarvo {

ShellConfig buildShellConfig() {
  ShellConfig c;
  c.productName = std::string(kProductName);
  c.version = std::string(kProductVersion);
  c.identifier = std::string(kIdentifier);
  c.windows = {mainWindowSettings()};
  c.contentSecurityPolicy = std::string(kContentSecurityPolicy);
  c.frontendDir = "../out";
  c.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                   "icons/icon.icns", "icons/icon.ico"};
  return c;
}

}  // namespace qarvo
