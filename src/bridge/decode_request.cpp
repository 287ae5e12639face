/*
 * Turns the two transports into a HostRequest: scheme headers and the body are added one call at a
 * time, while a script message is parsed once and split into command key, headers and payload.
 */
#include "bridge/decode_request.h"

#include <cctype>
#include <utility>

#include "core/command_args.h"

namespace qarvo {

void addRequestHeader(HostRequest& request, std::string_view name, std::string value) {
  std::string key(name);
  // Passes each char through unsigned char, as std::tolower requires; a later header whose name
  // differs only in case replaces the earlier one.
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  request.headers[key] = std::move(value);
}

void setSchemeBody(HostRequest& request, Bytes body) {
  const std::string* type = headerOf(request, "content-type");
  // rfind at position 0 is a prefix test, so "application/json; charset=utf-8" also counts as
  // JSON.
  if (type && type->rfind("application/json", 0) == 0) {
    // Parses without throwing: text that is not JSON gives a discarded value, and the raw bytes
    // are kept instead.
    request.body = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!std::get<nlohmann::json>(request.body).is_discarded()) return;
  }
  request.body = std::move(body);
}

void decodeMessage(HostRequest& request, std::string_view json) {
  nlohmann::json message = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (!message.is_object()) return;
  // A field that is missing or of the wrong type is skipped, leaving what the request already
  // held.
  if (auto c = message.find("cmd"); c != message.end() && c->is_string()) request.commandKey = *c;
  if (auto h = message.find("headers"); h != message.end() && h->is_object()) {
    for (auto& [name, v] : h->items()) {
      if (v.is_string()) {
        addRequestHeader(request, name, v.get<std::string>());
      } else if (nestsWithin(v)) {
        addRequestHeader(request, name, v.dump());
      }
    }
  }
  if (auto p = message.find("payload"); p != message.end()) request.body = std::move(*p);
}

}  // namespace qarvo
