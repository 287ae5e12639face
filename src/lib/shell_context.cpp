/*
 * Builds the shell's record from the generated application context. createAppContext runs once;
 * its access authority is moved out and kept, locked, beside the rest of the context in one shared
 * Held record. The serve, check and asset set-up closures read that record through a plain
 * pointer, which stays valid because keepAlive holds the shared pointer. Each window setting
 * marked for creation becomes platform window options, in list order. A ContextPanic while
 * building is rethrown as a Panic with the same text and place.
 */
#include "lib/shell_context.h"

#include "assets/embedded_asset_table.h"
#include "bridge/bridge_headers.h"
#include "config/access_policy.h"
#include "config/app_context.h"
#include "config/origins.h"
#include "lib/panic.h"
#include "serve/serve_asset.h"

namespace qarvo {

static_assert(kChannelFetchCommand == kChannelFetchCommandKey,
              "the bridge and the access policy must agree on the untested command");

namespace {

// What the shell keeps of the context for the life of the process.
struct Held {
  Held(AppContext c, AccessAuthority a) : context(std::move(c)), authority(std::move(a)) {}
  AppContext context;
  LockedAccessAuthority authority;
};

platform::WindowOptions windowOptions(const WindowSettings& w, const ShellConfig& config,
                                      const std::optional<WindowIcon>& icon) {
  platform::WindowOptions window;
  window.label = w.label;
  // The title falls back from the window's own title to the product name, then to the fixed name.
  window.title = w.title.value_or(config.productName.value_or("Qarvo Converter"));
  // The conversion truncates toward zero: a width of 1250.7 becomes 1250.
  window.width = int(w.width);
  window.height = int(w.height);
  // An absent bound stays absent instead of becoming 0.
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
  // A url of "index.html" becomes the asset origin followed by "/index.html".
  window.url = std::string(kAssetOrigin) + "/" + w.url;
  if (icon) window.icon = platform::WindowIcon{icon->rgba, icon->width, icon->height};
  return window;
}

}  // namespace

ShellContext createShellContext() {
  std::shared_ptr<Held> held;
  try {
    AppContext context = createAppContext(builtAssetTable());
    // The authority is taken out before the context is moved into Held, which takes the context by
    // value.
    AccessAuthority authority = std::move(context.accessAuthority);
    held = std::make_shared<Held>(std::move(context), std::move(authority));
  } catch (const ContextPanic& p) {
    throw Panic(p.what(), p.where);
  }
  const AppContext& ctx = held->context;
  ShellContext c;
  c.productName = ctx.shellConfig.productName.value_or("");
  c.version = ctx.shellConfig.version.value_or("");
  c.identifier = ctx.shellConfig.identifier;
  for (const WindowSettings& w : ctx.shellConfig.windows) {
    if (w.create) c.windows.push_back(windowOptions(w, ctx.shellConfig, ctx.defaultWindowIcon));
  }
  // The closures hold no ownership; the record outlives them only because keepAlive is set below.
  const Held* h = held.get();
  c.serve = [h](const std::string& uri) {
    ServedAsset served = serveAsset(*h->context.assets, h->context.shellConfig, uri, kAssetOrigin);
    return platform::AssetResponse{served.status, std::move(served.headers),
                                   std::move(served.body)};
  };
  c.check = [h](const HostRequest& r) -> std::optional<std::string> {
    AccessDecision d =
        h->authority.check(r.commandKey, r.windowLabel, r.webviewLabel, callerOriginOf(r.pageUrl));
    if (d.passes()) return std::nullopt;
    return d.refusal;
  };
  c.assetsSetup = [h] { setup(*h->context.assets); };
  c.keepAlive = held;
  return c;
}

}  // namespace qarvo
