#include "lib/run_shell.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/admit_request.h"
#include "bridge/body_guard_script.h"
#include "bridge/body_limits.h"
#include "bridge/body_pieces.h"
#include "bridge/bridge_script.h"
#include "bridge/dispatch_request.h"
#include "bridge/worker_pool.h"
#include "lib/app_builder.h"
#include "lib/builtin_services.h"
#include "lib/context_thread.h"
#include "lib/panic.h"
#include "lib/shell_context.h"
#include "platform/platform.h"
#include "services/dialog_service.h"
#include "services/file_service.h"
#include "services/writes_in_flight.h"

namespace qarvo {

namespace {

constexpr std::string_view kStartFailure = "could not start Qarvo Converter: ";

// Everything the running program holds; it lives until the process ends.
struct App {
  AppBuilder builder;
  ShellContext context;
  SharedStates states;
  Bridge bridge;
  std::unique_ptr<WorkerPool> pool;
  BodyPieces pieces{kPieceIdleLimit};
};

unsigned workerCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n < 2 ? 2 : n > 8 ? 8 : n;
}

platform::AssetHandler assetHandler(App& app) {
  return [&app](platform::AssetRequest request, platform::AssetResponder respond) {
    app.pool->post([&app, uri = std::move(request.uri), respond = std::move(respond)] {
      respond(app.context.serve(uri));
    });
  };
}

platform::IpcHandlers ipcHandlers(App& app) {
  platform::IpcHandlers handlers;
  handlers.admit = [&app](const HostRequest& request) {
    return admitRequest(app.bridge, app.pieces, request);
  };
  handlers.handle = [&app](HostRequest request, platform::IpcResponder respond) {
    if (screenRequest(app.bridge, request).kind == Dispatch::Kind::Run) {
      if (auto failure = attachPieces(app.pieces, request)) {
        respond(std::move(*failure));
        return;
      }
    }
    Dispatch d = dispatchRequest(app.bridge, std::move(request));
    switch (d.kind) {
      case Dispatch::Kind::Drop:
        respond(std::nullopt);
        return;
      case Dispatch::Kind::Answer:
        respond(std::move(d.answer));
        return;
      case Dispatch::Kind::Run:
        app.pool->post(
            [task = std::move(d.task), respond = std::move(respond)] { respond(task()); });
        return;
    }
  };
  handlers.pageGone = [&app] { app.pieces.clear(); };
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
    window.frameScripts = {bodyGuardScript()};
    if (auto failure = platform::createMainWindow(window, assetHandler(app), ipcHandlers(app))) {
      panic("Failed to setup app: " + *failure);
    }
  }
}

}  // namespace

void runShell() {
  auto* app = new App();  // released by the end of the process
  app->builder = createAppBuilder();

  auto scope = std::make_shared<FileScope>();
  registerService(app->builder.store, makeDialogService(platform::runSaveDialog, scope));
  registerService(app->builder.store, makeFileService(scope));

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
  app->bridge = Bridge{app->builder.bridgeKey, app->context.check, &app->builder.store};

  int code = platform::runEventLoop([app] {
    createWindows(*app);
    app->context.assetsSetup();
    app->builder.setupHook();
  });

  // A save the page was promised finishes before the program ends, whatever closed the window.
  // Nothing else open at this point needs closing; the workers are left to the process's end.
  waitForWritesInFlight();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace qarvo
