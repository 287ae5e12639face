// What the run function takes from the generated application context, in the platform layer's
// terms: the windows to create, the serving of assets and the access check. This record is made on
// the context-creation thread and moved to the main thread; each of its functions owns the part of
// the context it reads, so the record stays valid however it is copied or moved.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge/dispatch_request.h"
#include "platform/platform.h"

namespace qarvo {

struct ShellContext {
  std::string productName;
  std::string version;
  std::string identifier;
  std::vector<platform::WindowOptions> windows;  // those created at start-up, in list order
  // Answers one request of the asset scheme; called on worker threads, holds no state.
  std::function<platform::AssetResponse(const std::string& uri)> serve;
  // The access policy's test of a command and its caller, under the authority's lock.
  CommandCheck check;
  std::function<void()> assetsSetup = [] {};  // after the windows: the asset table's set-up step
};

// Runs createAppContext and turns its result into the record above.
ShellContext createShellContext();

}  // namespace qarvo
