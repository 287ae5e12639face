#include "lib/command_args.h"

namespace qarvo {

std::string invalidArgs(std::string_view command, std::string_view key,
                        std::string_view description) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(description);
  return text;
}

Decoded<nlohmann::json> rawArgument(const HostRequest& request, std::string_view command,
                                    std::string_view key) {
  const std::string c(command), k(key);
  if (std::holds_alternative<Bytes>(request.body)) {
    return {std::nullopt, invalidArgs(command, key,
                                      "command " + c + " expected a value for key " + k +
                                          " but the IPC call used a bytes payload")};
  }
  const nlohmann::json& body = std::get<nlohmann::json>(request.body);
  if (!body.is_object() || !body.contains(k)) {
    return {std::nullopt, invalidArgs(command, key, "command " + c + " missing required key " + k)};
  }
  return {body.at(k), {}};
}

}  // namespace qarvo
