// The registered services in registration order. Registering a name again replaces the earlier
// service and moves the name to the end, so the store never holds two services of one name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/service.h"

namespace qarvo {

struct ServiceStore {
  std::vector<Service> services;
};

void registerService(ServiceStore& store, Service service);
const Service* findService(const ServiceStore& store, std::string_view name);
// Runs every set-up step in store order; the first failure stops the walk and is returned.
std::optional<std::string> initialiseServices(ServiceStore& store);

}  // namespace qarvo
