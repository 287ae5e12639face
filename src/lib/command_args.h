// Decoding one argument of a command from the request's JSON object, with the failure texts the
// page receives when the argument is missing, of the wrong form, or sent as a raw body.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/host_request.h"

namespace qarvo {

template <class T>
struct Decoded {
  std::optional<T> value;
  std::string error;  // set when value is empty
};

std::string invalidArgs(std::string_view command, std::string_view key,
                        std::string_view description);

// The raw JSON of argument `key`, or the failure text.
Decoded<nlohmann::json> rawArgument(const HostRequest& request, std::string_view command,
                                    std::string_view key);

template <class T>
Decoded<T> argument(const HostRequest& request, std::string_view command, std::string_view key) {
  Decoded<nlohmann::json> raw = rawArgument(request, command, key);
  if (!raw.value) return {std::nullopt, raw.error};
  try {
    return {raw.value->template get<T>(), {}};
  } catch (const nlohmann::json::exception& e) {
    return {std::nullopt, invalidArgs(command, key, e.what())};
  }
}

}  // namespace qarvo
