// Building requests the way the platform layer hands them to the bridge.
#pragma once

#include <string>

#include "bridge/bridge_headers.h"
#include "core/host_request.h"

namespace qarvo::test {

inline constexpr const char* kTestKey = "0123456789abcdefghij";
inline constexpr const char* kTestGuardToken = "klmnopqrstuvwxyz0123";

// A request as if it came from the main window's main web view on the app's own page, carrying
// every bridge header; tests overwrite only the fields they are about.
inline HostRequest request(std::string command, RequestBody body = nlohmann::json::object()) {
  HostRequest r;
  r.commandKey = std::move(command);
  r.windowLabel = "main";
  r.webviewLabel = "main";
  r.pageUrl = "qarvo://localhost/index.html";
  r.headers = {{std::string(kKeyHeader), kTestKey},
               {std::string(kOriginHeader), "qarvo://localhost"},
               {std::string(kCallbackHeader), "1"},
               {std::string(kErrorHeader), "2"},
               {std::string(kGuardHeader), kTestGuardToken}};
  r.body = std::move(body);
  return r;
}

inline HostRequest writeRequest(const std::string& path, Bytes body,
                                const char* options = nullptr) {
  HostRequest r = request("plugin:fs|write_file", std::move(body));
  // The target path travels in a header and the file's bytes in the body.
  r.headers["path"] = path;
  // Without options the header is left out entirely.
  if (options) r.headers["options"] = options;
  return r;
}

}  // namespace qarvo::test
