// The platform layer's whole interface. Only the files of this folder include GTK and WebKitGTK;
// everything above works with these plain records, so it builds and is tested without a display.
// All functions here are called on the main thread unless they say otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/raw_request.h"
#include "lib/host_request.h"
#include "lib/window_icon.h"
#include "platform/save_dialog_plan.h"

namespace qarvo::platform {

struct AssetRequest {
  std::string uri;  // "qarvo://localhost/<path>"
  std::string method;
};

struct AssetResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  Bytes body;
};

// The shell answers through `respond`, from any thread; the platform hands the answer to the web
// view on the main thread.
using AssetResponder = std::function<void(AssetResponse)>;
using AssetHandler = std::function<void(AssetRequest, AssetResponder)>;
// Both paths of the bridge hand every request to `take` as it came, undecoded, and give the
// bridge's one reply to the web view on the main thread. `pageGone` is told when the page has gone
// (its web process ended, or another page replaced it), so that what it was sending can be
// released.
struct IpcHandlers {
  std::function<void(RawRequest, ReplyTo)> take;
  std::function<void()> pageGone;
};

struct WindowOptions {
  std::string label;
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> minWidth, minHeight, maxWidth, maxHeight;
  bool resizable = true;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool focus = true;
  bool center = false;
  std::string url;                        // the first page, "qarvo://localhost/index.html"
  std::vector<std::string> scripts;       // injected into every page, in order, before its own
  std::vector<std::string> frameScripts;  // likewise, and into every frame of it too
  std::optional<WindowIcon> icon;
};

// Connects to the display; the text is why it could not.
std::optional<std::string> createWindowRuntime();
// Whether the web view's helper processes are installed (remembered by createWindowRuntime).
bool webViewRuntimeAvailable();
// The error dialog shown when they are not; returns when the user has closed it.
void showMissingRuntimeDialog();

// Creates the window and its web view and starts loading `url`. Closing it ends the event loop.
std::optional<std::string> createMainWindow(const WindowOptions& window, AssetHandler assets,
                                            IpcHandlers ipc);

// Runs the event loop on the calling (main) thread: `onReady` on its first turn, then until the
// last window is closed. Returns the loop's exit code. An exception thrown by a handler inside the
// loop ends the loop and is rethrown here.
int runEventLoop(std::function<void()> onReady);

// From any thread: run `task` on the main thread's loop.
void postToMainThread(std::function<void()> task);

// After runEventLoop has returned: runs `work` on a thread of its own while the main thread goes on
// running what other threads post to it, and returns once `work` has returned. A task that `work`
// waits for may itself be waiting for the main thread (a dialog, the window's state).
void runServingMainThread(const std::function<void()>& work);

// From a worker thread: shows the save dialog on the main thread, owned by the main window, and
// waits until it is closed. The chosen path, or nullopt when cancelled.
std::optional<std::string> runSaveDialog(const SaveDialogPlan& plan);

struct WindowState {
  std::string title;
  int innerWidth = 0, innerHeight = 0, outerWidth = 0, outerHeight = 0;  // physical pixels
  int scaleFactor = 1;
  bool resizable = false, maximized = false, visible = false, decorated = false, focused = false;
};

// From a worker thread: the main window's state, read on the main thread.
std::optional<WindowState> mainWindowState();

}  // namespace qarvo::platform
