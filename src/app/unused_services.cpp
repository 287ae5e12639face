/*
 * Builds the named empty services and the page-channel service, whose fetch command hands out and
 * removes one queued payload by channel id. The states are captured by reference, so they must
 * outlive the service.
 */
#include "app/unused_services.h"

#include "bridge/bridge_headers.h"

namespace qarvo {

Service emptyService(const char* name) {
  Service s;
  s.name = name;
  return s;
}

Service pageChannelService(SharedStates& states) {
  Service s;
  s.name = std::string(kChannelService);
  s.commands["fetch"] = [&states](const HostRequest& request) {
    const std::string* id = headerOf(request, "qarvo-channel-id");
    // A missing id header becomes the empty key; lookup and erase happen under channelLock, so
    // each payload is handed out once.
    std::string key = id ? *id : "";
    return runTask([&states, key] {
      std::lock_guard guard(states.channelLock);
      auto it = states.channelQueue.find(key);
      if (it == states.channelQueue.end())
        return HostAnswer::failure("channel " + key + " not found");
      HostAnswer answer = HostAnswer::success(std::move(it->second));
      states.channelQueue.erase(it);
      return answer;
    });
  };
  return s;
}

}  // namespace qarvo
