// A host command as the shell sees it once the web view has delivered it, and the answer that goes
// back. Both transports of the bridge (the ipc scheme and the script message) end up in these
// records, so everything past the platform layer handles one shape only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qarvo {

using Bytes = std::vector<std::uint8_t>;

// A raw body the bridge holds outside the program's memory (a spool file, mapped read-only): its
// bytes stay valid while `owner` lives.
struct MappedBody {
  std::shared_ptr<const void> owner;
  std::span<const std::uint8_t> bytes;
};

// A JSON argument object (or, on the message path, whatever JSON the page sent) or a raw body.
using RequestBody = std::variant<nlohmann::json, Bytes, MappedBody>;

struct HostRequest {
  std::string commandKey;    // "plugin:fs|write_file"
  std::string windowLabel;   // filled by the platform layer from the web view, never by the page
  std::string webviewLabel;  // likewise
  std::string pageUrl;       // the calling page's current address, as the web view reports it
  std::map<std::string, std::string> headers;  // names in lower case
  // The body's share of the bridge's bound on bodies held; it goes with the request, after the
  // body.
  std::shared_ptr<const void> bodyHold;
  RequestBody body = nlohmann::json::object();
};

struct HostAnswer {
  bool ok = true;
  nlohmann::json value;  // the result when ok
  std::string error;     // the failure text otherwise

  static HostAnswer success(nlohmann::json v) { return {true, std::move(v), {}}; }
  static HostAnswer failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

// The header value of `name` (lower case), or nullptr.
inline const std::string* headerOf(const HostRequest& request, const std::string& name) {
  auto it = request.headers.find(name);
  return it == request.headers.end() ? nullptr : &it->second;
}

}  // namespace qarvo
