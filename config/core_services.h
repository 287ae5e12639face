// The commands of the platform's built-in services, as the permission catalogue names them: for
// each service, the commands of its default group in the group's order, then the commands outside
// that group. Data only; the catalogue derives every entry and group from it.
#pragma once

#include <string_view>
#include <vector>

namespace qarvo {

struct CoreService {
  std::string_view key;                           // "core:app"
  std::vector<std::string_view> defaultCommands;  // in the order of the default group
  std::vector<std::string_view> furtherCommands;  // outside the default group
};

extern const std::vector<CoreService> kCoreServices;

}  // namespace qarvo
