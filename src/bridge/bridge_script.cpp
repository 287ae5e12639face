#include "bridge/bridge_script.h"

#include <nlohmann/json.hpp>

#include "bridge/bridge_headers.h"
#include "config/origins.h"

namespace qarvo {

namespace {

// The direct path posts to the ipc scheme with the body as it is; when the web view refuses that
// (a policy without the endpoint, a scheme it does not reach) the bridge switches to the script
// message for the rest of the run. An answer is {ok, value} or {ok: false, error}; a failure
// rejects with the bare text.
constexpr const char* kTemplate = R"JS((() => {
  if (window.__qarvoBridge) return;
  const KEY = @KEY@;
  const H = @HEADERS@;
  const ENDPOINT = @ENDPOINT@;
  const HANDLER = @HANDLER@;
  let direct = true;
  const id = () => {
    const a = new Uint32Array(1);
    crypto.getRandomValues(a);
    return String(a[0]);
  };
  const settle = (answer) => {
    if (answer && answer.ok === true) return answer.value;
    throw (answer && typeof answer.error === "string") ? answer.error : String(answer);
  };
  const viaMessage = (cmd, args, headers, fields) => {
    const isBytes = args instanceof Uint8Array || args instanceof ArrayBuffer;
    const payload = isBytes ? Array.from(new Uint8Array(args)) : (args === undefined ? {} : args);
    return window.webkit.messageHandlers[HANDLER]
      .postMessage({ cmd, payload, headers: Object.assign({}, headers, fields) })
      .then(settle);
  };
  const viaFetch = async (cmd, args, headers, fields) => {
    const isBytes = args instanceof Uint8Array || args instanceof ArrayBuffer;
    const all = Object.assign({}, headers, fields, {
      "Content-Type": isBytes ? "application/octet-stream" : "application/json",
    });
    const response = await fetch(ENDPOINT + encodeURIComponent(cmd), {
      method: "POST",
      body: isBytes ? args : JSON.stringify(args === undefined ? {} : args),
      headers: all,
    });
    return response.json();
  };
  const invoke = (cmd, args, options) => {
    const headers = (options && options.headers) || {};
    const fields = {};
    fields[H.key] = KEY;
    fields[H.origin] = location.origin;
    fields[H.callback] = id();
    fields[H.error] = id();
    if (!direct) return viaMessage(cmd, args, headers, fields);
    return viaFetch(cmd, args, headers, fields).then(settle, (failure) => {
      if (typeof failure === "string") throw failure;
      direct = false;
      console.warn("host bridge: falling back to the message channel");
      return viaMessage(cmd, args, headers, fields);
    });
  };
  Object.defineProperty(window, "__QARVO_DESKTOP__", {
    value: true, writable: false, configurable: false, enumerable: false,
  });
  Object.defineProperty(window, "__qarvoBridge", {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

void replaceAll(std::string& text, const std::string& token, const std::string& value) {
  for (size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + value.size())) {
    text.replace(at, token.size(), value);
  }
}

}  // namespace

std::string bridgeScript(const std::string& key) {
  nlohmann::json headers = {{"key", kKeyHeader},
                            {"origin", kOriginHeader},
                            {"callback", kCallbackHeader},
                            {"error", kErrorHeader}};
  std::string endpoint = std::string(kIpcScheme) + "://localhost/";
  std::string script = kTemplate;
  replaceAll(script, "@KEY@", nlohmann::json(key).dump());
  replaceAll(script, "@HEADERS@", headers.dump());
  replaceAll(script, "@ENDPOINT@", nlohmann::json(endpoint).dump());
  replaceAll(script, "@HANDLER@", nlohmann::json(std::string(kMessageHandlerName)).dump());
  return script;
}

}  // namespace qarvo
