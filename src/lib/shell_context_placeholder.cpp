#include "config/origins.h"
#include "lib/shell_context.h"

namespace qarvo {

// Until the generated context is in the tree the program still starts, with the main window's
// settings and no page: every asset request fails and every command is refused.
ShellContext createShellContext() {
  ShellContext c;
  c.productName = "Qarvo Converter";
  c.version = "0.1.0";
  platform::MainWindowSpec main;
  main.label = "main";
  main.title = "Qarvo Converter";
  main.width = 1250;
  main.height = 900;
  main.minWidth = 640;
  main.minHeight = 640;
  main.url = std::string(kAssetOrigin) + "/index.html";
  c.windows.push_back(main);
  c.serve = [](const std::string&) {
    platform::AssetResponse r;
    r.status = 500;
    r.headers = {{"Access-Control-Allow-Origin", std::string(kAssetOrigin)},
                 {"Content-Type", "text/plain"}};
    std::string body = "asset not found: index.html";
    r.body.assign(body.begin(), body.end());
    return r;
  };
  c.check = [](const HostRequest& r) -> std::optional<std::string> {
    return "Command " + r.commandKey + " not allowed by ACL";
  };
  return c;
}

}  // namespace qarvo
