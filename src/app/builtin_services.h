// The shell's built-in services. Each answers the commands that this platform makes cheap; every
// other command of theirs is answered as a command that the service does not have.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell_context.h"
#include "core/service.h"

namespace qarvo {

// The shared states the application holds for the built-in services. The program reads no
// command-line argument, so no environment record of them is kept.
struct SharedStates {
  std::map<std::string, std::string> scopes;  // none in this program
  std::mutex channelLock;
  std::map<std::string, nlohmann::json> channelQueue;  // pending page-channel payloads by id
};

// path, event, window, webview, app, resources, image, menu, in that order.
std::vector<Service> builtinServices(const ShellContext& context);
Service pageChannelService(SharedStates& states);

// The pure path helpers of the path service, exposed for tests.
HostAnswer pathCommand(const std::string& command, const HostRequest& request);

}  // namespace qarvo
