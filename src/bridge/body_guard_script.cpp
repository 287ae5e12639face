/*
 * Builds the body guard's start-up script for one run: each placeholder gets its value as a quoted
 * JSON string, except the in-flight byte bound, which goes in as a bare number.
 */
#include "bridge/body_guard_script.h"

#include <nlohmann/json.hpp>

#include "bridge/body_limits.h"
#include "bridge/bridge_headers.h"
#include "bridge/bridge_messages.h"
#include "bridge/injected_scripts.h"
#include "config/origins.h"

namespace qarvo {

std::string bodyGuardScript(const std::string& token) {
  std::string script(bodyGuardScriptSource());
  auto put = [&](const std::string& placeholder, const std::string& value) {
    fillPlaceholder(script, placeholder, nlohmann::json(value).dump());
  };
  put("@SCHEME@", std::string(kIpcScheme));
  put("@ORIGIN@", std::string(kIpcEndpointOrigin));
  put("@GUARD@", std::string(kGuardHeader));
  put("@TOKEN@", token);
  put("@BUSY@", std::string(kTooManyBodies));
  // Half the bound on all held bodies; with kMaxHeldBodyBytes at 640 MiB this writes 335544320.
  fillPlaceholder(script, "@IN_FLIGHT_BYTES@", std::to_string(kMaxHeldBodyBytes / 2));
  return script;
}

}  // namespace qarvo
