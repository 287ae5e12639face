/*
 * Builds the ShellContext from the generated application context: window options for each window
 * marked create, plus closures for asset serving, access checks and asset set-up. The asset table,
 * configuration and access authority are moved into shared pointers captured by those closures, so
 * they outlive the AppContext returned by createAppContext.
 */
#include "app/shell_context.h"

#include <memory>
#include <optional>

#include "app/app_context.h"
#include "config/origins.h"
#include "serve/serve_asset.h"

namespace qarvo {

namespace {

platform::WindowOptions windowOptions(const WindowSettings& w, const ShellConfig& config,
                                      const std::optional<WindowIcon>& icon) {
  platform::WindowOptions window;
  window.label = w.label;
  // The window's own title wins, then the product name, then the fixed fallback.
  window.title = w.title.value_or(config.productName.value_or("Qarvo Converter"));
  window.width = int(w.width);
  window.height = int(w.height);
  // Optional size limits are truncated toward zero, so 800.7 becomes 800; an absent limit stays
  // absent.
  auto whole = [](const std::optional<double>& v) {
    return v ? std::optional<int>(int(*v)) : std::nullopt;
  };
  window.minWidth = whole(w.minWidth);
  window.minHeight = whole(w.minHeight);
  window.maxWidth = whole(w.maxWidth);
  window.maxHeight = whole(w.maxHeight);
  window.resizable = w.resizable;
  window.maximized = w.maximized;
  window.visible = w.visible;
  window.decorations = w.decorations;
  window.focus = w.focus;
  window.center = w.center;
  // The url is joined to the asset origin with one slash, so a url that already begins with '/'
  // ends up with two.
  window.url = std::string(kAssetOrigin) + "/" + w.url;
  window.icon = icon;
  return window;
}

}  // namespace

ShellContext createShellContext() {
  AppContext context = createAppContext(builtAssetTable());
  const ShellConfig& settings = context.shellConfig;
  ShellContext c;
  c.productName = settings.productName.value_or("");
  c.version = settings.version.value_or("");
  c.identifier = settings.identifier;
  for (const WindowSettings& w : settings.windows) {
    if (w.create) c.windows.push_back(windowOptions(w, settings, context.defaultWindowIcon));
  }

  // The shell keeps the configuration, the asset table and the access authority for the life of
  // the process: each belongs to the functions that read it.
  std::shared_ptr<const EmbeddedAssetTable> assets = std::move(context.assets);
  // The move comes after the window loop, which still reads the configuration through the settings
  // reference.
  auto config = std::make_shared<const ShellConfig>(std::move(context.shellConfig));
  auto authority = std::make_shared<LockedAccessAuthority>(std::move(context.accessAuthority));
  c.serve = [assets, config](const std::string& uri) {
    ServedAsset served = serveAsset(*assets, *config, uri, kAssetOrigin);
    return platform::AssetResponse{served.status, std::move(served.headers),
                                   std::move(served.body)};
  };
  c.check = [authority](const HostRequest& r) -> std::optional<std::string> {
    AccessDecision d =
        authority->check(r.commandKey, r.windowLabel, r.webviewLabel, callerOriginOf(r.pageUrl));
    // nullopt means the command is allowed; otherwise the decision's refusal text is the answer.
    if (d.passes()) return std::nullopt;
    return d.refusal;
  };
  c.assetsSetup = [assets] { setup(*assets); };
  return c;
}

}  // namespace qarvo
