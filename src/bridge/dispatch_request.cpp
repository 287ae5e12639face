#include "bridge/dispatch_request.h"

#include "bridge/bridge_headers.h"
#include "lib/command_args.h"

namespace qarvo {

namespace {

Dispatch answerWith(std::string text) {
  return {Dispatch::Kind::Answer, HostAnswer::failure(std::move(text)), {}};
}

}  // namespace

Dispatch dispatchRequest(const Bridge& bridge, HostRequest request) {
  for (std::string_view field : kBridgeHeaders) {
    if (!headerOf(request, std::string(field))) {
      return answerWith("missing " + std::string(field) + " header");
    }
  }
  if (*headerOf(request, std::string(kKeyHeader)) != bridge.key) return {};

  const std::string& key = request.commandKey;
  constexpr std::string_view kPrefix = "plugin:";
  if (key != kChannelFetchCommand && bridge.check) {
    if (auto refusal = bridge.check(request)) return answerWith(*refusal);
  }
  if (key.rfind(kPrefix, 0) != 0) {
    // An application command: this program defines none.
    return answerWith("Command " + key + " not found");
  }
  std::string rest = key.substr(kPrefix.size());
  size_t bar = rest.find('|');
  std::string serviceName = rest.substr(0, bar);
  std::string commandName = bar == std::string::npos ? std::string() : rest.substr(bar + 1);

  const Service* service = bridge.store ? findService(*bridge.store, serviceName) : nullptr;
  if (!service) return answerWith("plugin " + serviceName + " not found");
  auto command = service->commands.find(commandName);
  if (command == service->commands.end()) {
    return answerWith("Command " + commandName + " not found");
  }
  // Handlers copy and print their arguments, which recurses once per level: a body nested deeper
  // than any command needs is refused here, before one of them holds it.
  if (const auto* json = std::get_if<nlohmann::json>(&request.body); json && !nestsWithin(*json)) {
    return answerWith("invalid args for command `" + commandName + "`: " + tooDeepDescription());
  }
  CommandStart start = command->second(std::move(request));
  if (start.answer) return {Dispatch::Kind::Answer, std::move(*start.answer), {}};
  return {Dispatch::Kind::Run, {}, std::move(start.task)};
}

}  // namespace qarvo
