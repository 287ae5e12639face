// The services the start-up registers because the shell platform's start-up has them, though this
// program's page never calls them: the empty "event", "resources", "image" and "menu" services,
// and the page channel, whose queue nothing fills. Kept together so that a reader can tell the
// code the program runs from the surface that merely stands ready.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "core/service.h"

namespace qarvo {

// The shared states the application holds for the built-in services. The program reads no
// command-line argument, so no environment record of them is kept.
struct SharedStates {
  std::map<std::string, std::string> scopes;  // none in this program
  std::mutex channelLock;
  std::map<std::string, nlohmann::json> channelQueue;  // pending page-channel payloads by id
};

// A service with a name and no command: every command sent to it is one it does not have.
Service emptyService(const char* name);

Service pageChannelService(SharedStates& states);

}  // namespace qarvo
