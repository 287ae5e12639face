/*
 * Builds the bridge's start-up script for one run: the key, the bridge's header names, the
 * endpoint, the message handler's name and the settings for bodies sent in pieces replace the
 * placeholders of the embedded source.
 */
#include "bridge/bridge_script.h"

#include <nlohmann/json.hpp>

#include "bridge/body_limits.h"
#include "bridge/body_pieces.h"
#include "bridge/bridge_headers.h"
#include "bridge/injected_scripts.h"
#include "config/origins.h"

namespace qarvo {

std::string bridgeScript(const std::string& key) {
  nlohmann::json headers = {{"key", kKeyHeader},
                            {"origin", kOriginHeader},
                            {"callback", kCallbackHeader},
                            {"error", kErrorHeader}};
  // The endpoint the script is given: the root of the ipc scheme on localhost.
  std::string endpoint = std::string(kIpcScheme) + "://localhost/";
  std::string script(bridgeScriptSource());
  fillPlaceholder(script, "@KEY@", nlohmann::json(key).dump());
  fillPlaceholder(script, "@HEADERS@", headers.dump());
  fillPlaceholder(script, "@ENDPOINT@", nlohmann::json(endpoint).dump());
  fillPlaceholder(script, "@HANDLER@", nlohmann::json(std::string(kMessageHandlerName)).dump());
  // The piece headers go in from the same constants body_pieces.h defines, so the script and the
  // host's side use one set of names.
  nlohmann::json body = {{"id", kBodyIdHeader},
                         {"total", kBodyTotalHeader},
                         {"offset", kBodyOffsetHeader},
                         {"length", kBodyLengthHeader},
                         {"discard", kBodyDiscardHeader}};
  fillPlaceholder(script, "@BODY@", body.dump());
  // Numbers go in bare: 16 MiB per piece writes 16777216, and a quarter of the 8 MiB JSON bound
  // writes 2097152.
  fillPlaceholder(script, "@PIECE@", std::to_string(kBodyPieceBytes));
  fillPlaceholder(script, "@MESSAGE_BYTES@", std::to_string(kMaxJsonBodyBytes / 4));
  return script;
}

}  // namespace qarvo
