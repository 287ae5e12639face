#include "bridge/bridge_script.h"

#include <nlohmann/json.hpp>

#include "bridge/body_limits.h"
#include "bridge/body_pieces.h"
#include "bridge/bridge_headers.h"
#include "config/origins.h"

namespace qarvo {

namespace {

// The direct path posts to the ipc scheme with the body as it is; when the web view refuses that
// (a policy without the endpoint, a scheme it does not reach) the bridge switches to the script
// message for the rest of the run. An answer is {ok, value} or {ok: false, error}; a failure
// rejects with the bare text.
//
// A body given as an array of byte arrays (a converted file, in the pieces it was produced in), or
// one byte array larger than a piece, travels in pieces of at most PIECE bytes, a few at a time,
// each its own request naming the body, its offset and length; the command's own request then names
// the body and brings none. Large single requests are slow in the web view, and the pieces are
// never joined in the page: each is a view of the caller's bytes.
constexpr const char* kTemplate = R"JS((() => {
  if (window.__qarvoBridge) return;
  const KEY = @KEY@;
  const H = @HEADERS@;
  const ENDPOINT = @ENDPOINT@;
  const HANDLER = @HANDLER@;
  const B = @BODY@;
  const PIECE = @PIECE@;
  const IN_FLIGHT = 4;
  const MESSAGE_BYTES = @MESSAGE_BYTES@;
  let direct = true;
  const id = () => {
    const a = new Uint32Array(1);
    crypto.getRandomValues(a);
    return String(a[0]);
  };
  const bodyId = () => {
    const a = new Uint32Array(4);
    crypto.getRandomValues(a);
    return Array.from(a, (n) => n.toString(16).padStart(8, "0")).join("");
  };
  const isPieces = (args) => Array.isArray(args) && args.length > 0 &&
    args.every((p) => p instanceof Uint8Array);
  const settle = (answer) => {
    if (answer && answer.ok === true) return answer.value;
    throw (answer && typeof answer.error === "string") ? answer.error : String(answer);
  };
  const viaMessage = (cmd, args, headers, fields) => {
    const isBytes = args instanceof Uint8Array || args instanceof ArrayBuffer;
    // Bytes as numbers take up to four characters each: past what the host parses of a message,
    // building them would only keep the page busy for nothing.
    const length = isPieces(args) ? args.reduce((sum, p) => sum + p.byteLength, 0)
      : isBytes ? args.byteLength : 0;
    if (length > MESSAGE_BYTES) {
      return Promise.reject("request body is larger than the message channel carries");
    }
    // The message path carries bytes as numbers, pieces one after another.
    const payload = isPieces(args) ? args.flatMap((p) => Array.from(p))
      : isBytes ? Array.from(new Uint8Array(args)) : (args === undefined ? {} : args);
    return window.webkit.messageHandlers[HANDLER]
      .postMessage({ cmd, payload, headers: Object.assign({}, headers, fields) })
      .then(settle);
  };
  const post = async (cmd, body, headers) => {
    const response = await fetch(ENDPOINT + encodeURIComponent(cmd), {
      method: "POST", body, headers,
    });
    return response.json();
  };
  const viaFetch = (cmd, args, headers, fields) => {
    if (args instanceof Uint8Array && args.byteLength > PIECE) args = [args];
    if (isPieces(args) && (args.length > 1 || args[0].byteLength > PIECE)) {
      return viaPieces(cmd, args, headers, fields);
    }
    if (isPieces(args)) args = args[0];
    const isBytes = args instanceof Uint8Array || args instanceof ArrayBuffer;
    const all = Object.assign({}, headers, fields, {
      "Content-Type": isBytes ? "application/octet-stream" : "application/json",
    });
    return post(cmd, isBytes ? args : JSON.stringify(args === undefined ? {} : args), all);
  };
  const viaPieces = async (cmd, pieces, headers, fields) => {
    const total = pieces.reduce((sum, p) => sum + p.byteLength, 0);
    const body = {};
    body[B.id] = bodyId();
    body[B.total] = String(total);
    const cuts = [];
    let offset = 0;
    for (const p of pieces) {
      for (let at = 0; at < p.byteLength; at += PIECE) {
        const view = p.subarray(at, at + PIECE);
        cuts.push([offset, view]);
        offset += view.byteLength;
      }
    }
    const base = Object.assign({}, headers, fields, body,
                               { "Content-Type": "application/octet-stream" });
    let next = 0;
    let failed = null;
    const sender = async () => {
      while (next < cuts.length && failed === null) {
        const [at, view] = cuts[next++];
        const piece = {};
        piece[B.offset] = String(at);
        piece[B.length] = String(view.byteLength);
        const answer = await post(cmd, view, Object.assign({}, base, piece));
        if (!answer || answer.ok !== true) failed = answer;
      }
    };
    await Promise.all(Array.from({ length: Math.min(IN_FLIGHT, cuts.length) }, sender));
    if (failed !== null) return failed;
    return post(cmd, new Uint8Array(0), base);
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
  nlohmann::json body = {{"id", kBodyIdHeader},
                         {"total", kBodyTotalHeader},
                         {"offset", kBodyOffsetHeader},
                         {"length", kBodyLengthHeader}};
  replaceAll(script, "@BODY@", body.dump());
  replaceAll(script, "@PIECE@", std::to_string(kBodyPieceBytes));
  replaceAll(script, "@MESSAGE_BYTES@", std::to_string(kMaxJsonBodyBytes / 4));
  return script;
}

}  // namespace qarvo
