#include "bridge/body_guard_script.h"

#include <nlohmann/json.hpp>

#include "config/origins.h"

namespace qarvo {

namespace {

// Bodies that are bytes or text already in the page pass; everything else bound for the
// endpoint is refused before it is sent. Another address is none of this script's business.
constexpr const char* kTemplate = R"JS((() => {
  const SCHEME = @SCHEME@;
  const ORIGIN = @ORIGIN@;
  const toHost = (address) => {
    try {
      const url = new URL(String(address), location.href);
      return url.protocol === SCHEME + ":" || url.origin === ORIGIN;
    } catch (_) {
      return false;
    }
  };
  const plain = (body) => body === undefined || body === null || typeof body === "string" ||
    body instanceof ArrayBuffer || ArrayBuffer.isView(body) || body instanceof URLSearchParams;
  const refusal = () => new TypeError("the host takes no such request body");
  const hide = (object, name, value) => Object.defineProperty(object, name, {
    value, writable: true, configurable: true, enumerable: false,
  });
  const realFetch = window.fetch;
  hide(window, "fetch", function fetch(input, init) {
    if (input instanceof Request ? toHost(input.url) : toHost(input)) {
      if (input instanceof Request || (init && !plain(init.body))) {
        return Promise.reject(refusal());
      }
    }
    return realFetch.apply(this, arguments);
  });
  const targets = new WeakMap();
  const realOpen = XMLHttpRequest.prototype.open;
  const realSend = XMLHttpRequest.prototype.send;
  hide(XMLHttpRequest.prototype, "open", function open(method, address) {
    targets.set(this, toHost(address));
    return realOpen.apply(this, arguments);
  });
  hide(XMLHttpRequest.prototype, "send", function send(body) {
    if (targets.get(this) && !plain(body)) throw refusal();
    return realSend.apply(this, arguments);
  });
  if (navigator.sendBeacon) {
    const realBeacon = navigator.sendBeacon;
    hide(Navigator.prototype, "sendBeacon", function sendBeacon(address, data) {
      if (toHost(address) && !plain(data)) return false;
      return realBeacon.apply(this, arguments);
    });
  }
})();)JS";

}  // namespace

std::string bodyGuardScript() {
  std::string script = kTemplate;
  auto put = [&](const std::string& token, const std::string& value) {
    script.replace(script.find(token), token.size(), nlohmann::json(value).dump());
  };
  put("@SCHEME@", std::string(kIpcScheme));
  put("@ORIGIN@", std::string(kIpcEndpointOrigin));
  return script;
}

}  // namespace qarvo
