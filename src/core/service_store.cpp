/*
 * Keeps services in a vector searched by name. Registering first erases any service of the same
 * name and then appends, so a lookup's first match is the only one.
 */
#include "core/service_store.h"

#include <algorithm>

namespace qarvo {

void registerService(ServiceStore& store, Service service) {
  std::erase_if(store.services, [&](const Service& s) { return s.name == service.name; });
  store.services.push_back(std::move(service));
}

const Service* findService(const ServiceStore& store, std::string_view name) {
  auto it = std::find_if(store.services.begin(), store.services.end(),
                         [&](const Service& s) { return s.name == name; });
  // The pointer is into the vector, so any later registerService can invalidate it.
  return it == store.services.end() ? nullptr : &*it;
}

std::optional<std::string> initialiseServices(ServiceStore& store) {
  for (Service& s : store.services) {
    if (!s.initialise) continue;
    if (auto failure = s.initialise()) return failure;
  }
  return std::nullopt;
}

}  // namespace qarvo
