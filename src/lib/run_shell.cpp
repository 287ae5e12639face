#include "lib/run_shell.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/body_guard_script.h"
#include "bridge/body_limits.h"
#include "bridge/bridge_key.h"
#include "bridge/bridge_script.h"
#include "bridge/take_request.h"
#include "bridge/worker_pool.h"
#include "lib/app_builder.h"
#include "lib/builtin_services.h"
#include "lib/context_thread.h"
#include "lib/panic.h"
#include "lib/shell_context.h"
#include "platform/platform.h"
#include "services/dialog_service.h"
#include "services/file_service.h"
#include "services/save_restore.h"

namespace qarvo {

namespace {

constexpr std::string_view kStartFailure = "could not start Qarvo Converter: ";

// Everything the running program holds; it lives until the process ends.
struct App {
  AppBuilder builder;
  ShellContext context;
  SharedStates states;
  std::unique_ptr<WorkerPool> pool;
  BridgeHost bridge{{}, BodyPieces{kPieceIdleLimit}, nullptr};
  std::atomic<bool> closing = false;  // once set, no request reaches the workers
};

unsigned workerCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n < 2 ? 2 : n > 8 ? 8 : n;
}

platform::AssetHandler assetHandler(App& app) {
  return [&app](platform::AssetRequest request, platform::AssetResponder respond) {
    if (app.closing) {
      respond(platform::AssetResponse{503, {}, {}});
      return;
    }
    app.pool->post([&app, uri = std::move(request.uri), respond = std::move(respond)] {
      respond(app.context.serve(uri));
    });
  };
}

platform::IpcHandlers ipcHandlers(App& app) {
  platform::IpcHandlers handlers;
  handlers.take = [&app](RawRequest request, ReplyTo reply) {
    takeRequest(app.bridge, std::move(request), std::move(reply));
  };
  handlers.pageGone = [&app] { app.bridge.pieces.clear(); };
  return handlers;
}

std::vector<std::string> pageScripts(const App& app) {
  std::vector<std::string> scripts{bridgeScript(app.builder.bridgeKey)};
  for (const Service& s : app.builder.store.services) {
    if (!s.script.empty()) scripts.push_back(s.script);
  }
  return scripts;
}

void createWindows(App& app) {
  for (platform::WindowOptions window : app.context.windows) {
    if (!platform::webViewRuntimeAvailable()) {
      platform::showMissingRuntimeDialog();
      panic(
          "Failed to setup app: runtime error: Could not find the webview runtime, make sure it is "
          "installed");
    }
    window.scripts = pageScripts(app);
    window.frameScripts = {bodyGuardScript(app.bridge.bridge.guardToken)};
    if (auto failure = platform::createMainWindow(window, assetHandler(app), ipcHandlers(app))) {
      panic("Failed to setup app: " + *failure);
    }
  }
}

// The end of the program, in this order: no request is taken any more; every task already given to
// the workers runs to its end, so a save the page was promised writes its whole file (the file is
// never left half written: it is replaced whole), and a task that waits for the main thread (a
// dialog, the window's state) is answered there, now without a window; then the workers are
// joined. Only after that may the process's globals go, with no worker left to find them gone.
void shutDown(App& app) {
  app.closing = true;
  app.bridge.closing = true;
  platform::runServingMainThread([&app] { app.pool->join(); });
}

}  // namespace

void runShell() {
  auto* app = new App();  // released by the end of the process
  app->builder = createAppBuilder();

  auto scope = std::make_shared<FileScope>();
  registerService(app->builder.store, makeDialogService(platform::runSaveDialog, scope));
  registerService(app->builder.store, makeFileService(scope));
  restoreInterruptedSaves(app->builder.store);

  runOnContextThread([app] { app->context = createShellContext(); });

  app->pool = std::make_unique<WorkerPool>(workerCount());
  if (auto failure = platform::createWindowRuntime()) {
    panic(std::string(kStartFailure) + debugDescription("WindowRuntime", *failure));
  }

  for (Service& s : builtinServices(app->context))
    registerService(app->builder.store, std::move(s));
  registerService(app->builder.store, pageChannelService(app->states));

  if (auto failure = initialiseServices(app->builder.store)) {
    panic(std::string(kStartFailure) + debugDescription("ServiceSetup", *failure));
  }
  // Drawn like the key, and given to the body guard alone.
  app->bridge.bridge =
      Bridge{app->builder.bridgeKey, app->context.check, &app->builder.store, makeBridgeKey()};
  app->bridge.pool = app->pool.get();

  int code = 0;
  std::exception_ptr panicked;
  try {
    code = platform::runEventLoop([app] {
      createWindows(*app);
      app->context.assetsSetup();
      app->builder.setupHook();
    });
  } catch (...) {
    panicked = std::current_exception();  // reported once the workers are done
  }
  shutDown(*app);
  if (panicked) std::rethrow_exception(panicked);
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace qarvo
