// The application builder with its defaults: no commands of the application's own, a set-up hook
// that does nothing, no menu, no listeners, no state and no protocol of its own. Making it makes
// the run's bridge key.
#pragma once

#include <functional>
#include <string>

#include "core/service_store.h"

namespace qarvo {

struct AppBuilder {
  std::string bridgeKey;
  ServiceStore store;
  std::function<void()> setupHook = [] {};
};

AppBuilder createAppBuilder();

}  // namespace qarvo
