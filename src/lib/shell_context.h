// What the run function takes from the generated application context, in the platform layer's
// terms: the windows to create, the icon, the serving of assets and the access check. This record
// is made on the context-creation thread and moved to the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/host_request.h"
#include "platform/platform.h"

namespace qarvo {

struct ShellContext {
  std::string productName;
  std::string version;
  std::string identifier;
  std::vector<platform::WindowOptions> windows;  // those created at start-up, in list order
  // Answers one request of the asset scheme; called on worker threads, holds no state.
  std::function<platform::AssetResponse(const std::string& uri)> serve;
  // nullopt when the access policy grants the command to this caller, otherwise the refusal.
  std::function<std::optional<std::string>(const HostRequest&)> check;
  std::function<void()> assetsSetup = [] {};  // after the windows: the asset table's set-up step
  std::shared_ptr<void> keepAlive;            // the context record the two functions above read
};

// Runs createAppContext and turns its result into the record above.
ShellContext createShellContext();

}  // namespace qarvo
