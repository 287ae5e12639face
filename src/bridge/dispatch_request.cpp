/*
 * Screens a request and then runs its command's handler. Screening uses only the headers and the
 * command key, so a request can be checked before its body is read and run later through
 * runScreened. Each refusal becomes an Answer carrying a failure text, while a wrong key returns a
 * default Screening, whose kind is Drop, so nothing is answered.
 */
#include "bridge/dispatch_request.h"

#include "bridge/bridge_headers.h"
#include "bridge/bridge_messages.h"
#include "core/command_args.h"

namespace qarvo {

namespace {

Screening refusal(std::string text) {
  return {Dispatch::Kind::Answer, HostAnswer::failure(std::move(text)), nullptr, {}};
}

}  // namespace

Screening screenRequest(const Bridge& bridge, const HostRequest& request) {
  // Checks for every bridge header in kBridgeHeaders' order, before the key, so the first one
  // missing is named in the refusal.
  for (std::string_view field : kBridgeHeaders) {
    if (!headerOf(request, std::string(field))) {
      return refusal(missingHeader(field));
    }
  }
  if (*headerOf(request, std::string(kKeyHeader)) != bridge.key) return {};

  const std::string& key = request.commandKey;
  constexpr std::string_view kPrefix = "plugin:";
  // The channel fetch command skips the access policy; any other command must pass it, when one is
  // set, before its name is even looked at.
  if (key != kChannelFetchCommand && bridge.check) {
    if (auto refused = bridge.check(request)) return refusal(*refused);
  }
  if (key.rfind(kPrefix, 0) != 0) {
    // An application command: this program defines none.
    return refusal(commandNotFound(key));
  }
  // "plugin:fs|write_file" splits into service "fs" and command "write_file"; with no bar the
  // command name is empty and is looked up as such.
  std::string rest = key.substr(kPrefix.size());
  size_t bar = rest.find('|');
  std::string serviceName = rest.substr(0, bar);
  std::string commandName = bar == std::string::npos ? std::string() : rest.substr(bar + 1);

  const Service* service = bridge.store ? findService(*bridge.store, serviceName) : nullptr;
  if (!service) return refusal(serviceNotFound(serviceName));
  auto command = service->commands.find(commandName);
  if (command == service->commands.end()) return refusal(commandNotFound(commandName));
  return {Dispatch::Kind::Run, {}, &command->second, std::move(commandName)};
}

Dispatch dispatchRequest(const Bridge& bridge, HostRequest request) {
  Screening s = screenRequest(bridge, request);
  // A Drop or Answer screening passes straight out with its answer.
  if (s.kind != Dispatch::Kind::Run) return {s.kind, std::move(s.answer), {}};
  return runScreened(s, std::move(request));
}

Dispatch runScreened(const Screening& s, HostRequest request) {
  // Handlers copy and print their arguments, which recurses once per level: a body nested deeper
  // than any command needs is refused here, before one of them holds it.
  if (const auto* json = std::get_if<nlohmann::json>(&request.body); json && !nestsWithin(*json)) {
    return {Dispatch::Kind::Answer,
            HostAnswer::failure(invalidArgs(s.commandName, tooDeepDescription())),
            {}};
  }
  CommandStart start = (*s.handler)(std::move(request));
  // A handler either answers at once or hands back a task to run later, together with whether it
  // waits for the user.
  if (start.answer) return {Dispatch::Kind::Answer, std::move(*start.answer), {}};
  return {Dispatch::Kind::Run, {}, std::move(start.task), start.waitsForUser};
}

}  // namespace qarvo
