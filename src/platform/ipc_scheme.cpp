// The bridge's direct path: a POST to the ipc scheme whose body is the argument object or the raw
// bytes, with the header fields beside it. The labels and the page address come from the web view
// itself, never from what the page writes into the request.
#include <libsoup/soup.h>

#include <memory>
#include <utility>
#include <vector>

#include "bridge/decode_request.h"
#include "config/origins.h"
#include "platform/web_view.h"

namespace qarvo::platform {

namespace {

// The origin a page's address belongs to: "qarvo://localhost/x" gives "qarvo://localhost".
std::string originOf(const std::string& uri) {
  size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return {};
  size_t end = uri.find_first_of("/?#", scheme + 3);
  return uri.substr(0, end);
}

// A file write carries the whole file, and the web view does not say how long the body is. It is
// read into blocks that are never zero-filled, then copied once into a buffer of its exact size:
// a buffer grown by doubling would touch and copy about twice as much memory.
Bytes readBody(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  constexpr size_t kBlockBytes = size_t{8} << 20;
  std::vector<std::pair<std::unique_ptr<std::uint8_t[]>, size_t>> blocks;
  size_t total = 0;
  for (bool more = true; more;) {
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBlockBytes]);
    size_t filled = 0;
    while (filled < kBlockBytes) {
      gssize n =
          g_input_stream_read(stream, block.get() + filled, kBlockBytes - filled, nullptr, nullptr);
      if (n <= 0) {
        more = false;
        break;
      }
      filled += static_cast<size_t>(n);
    }
    total += filled;
    if (filled > 0) blocks.emplace_back(std::move(block), filled);
  }
  g_object_unref(stream);
  body.reserve(total);
  for (auto& [block, filled] : blocks) {
    body.insert(body.end(), block.get(), block.get() + filled);
    block.reset();
  }
  return body;
}

void finish(WebKitURISchemeRequest* request, int status, const std::string& origin,
            const std::string& body, bool preflight) {
  std::vector<std::pair<std::string, std::string>> headers{{"Access-Control-Allow-Origin", origin}};
  if (preflight) {
    headers.emplace_back("Access-Control-Allow-Methods", "POST");
    headers.emplace_back("Access-Control-Allow-Headers", "*");
  }
  headers.emplace_back("Content-Type", "application/json");
  finishSchemeRequest(request, status, headers, body.data(), body.size());
}

void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (!isOwnWebView(view)) {
      refuseSchemeRequest(request);
      return;
    }
    const char* page = webkit_web_view_get_uri(view);
    HostRequest host;
    host.pageUrl = page ? page : "";
    const std::string origin = originOf(host.pageUrl);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && g_ascii_strcasecmp(method, "OPTIONS") == 0) {
      finish(request, 204, origin, "", true);
      return;
    }
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    std::string prefix = std::string(kIpcScheme) + "://localhost/";
    std::string encoded = uri.rfind(prefix, 0) == 0 ? uri.substr(prefix.size()) : "";
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    if (char* decoded = g_uri_unescape_string(encoded.c_str(), nullptr)) {
      host.commandKey = decoded;
      g_free(decoded);
    }
    host.windowLabel = mainLabel();
    host.webviewLabel = mainLabel();
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (headers) {
      soup_message_headers_foreach(
          headers,
          [](const char* name, const char* value, gpointer map) {
            addRequestHeader(*static_cast<HostRequest*>(map), name, value);
          },
          &host);
    }
    setSchemeBody(host, readBody(request));
    auto& handler = *static_cast<IpcHandler*>(data);
    g_object_ref(request);
    handler(std::move(host), [request, origin](HostAnswer answer) {
      postToMainThread([request, origin, answer = std::move(answer)] {
        finish(request, answer.ok ? 200 : 400, origin, answerEnvelope(answer), false);
        g_object_unref(request);
      });
    });
  });
}

}  // namespace

void registerIpcScheme(WebKitWebContext* context, IpcHandler handler) {
  auto* kept = new IpcHandler(std::move(handler));
  webkit_web_context_register_uri_scheme(context, std::string(kIpcScheme).c_str(), onRequest, kept,
                                         [](gpointer p) { delete static_cast<IpcHandler*>(p); });
}

}  // namespace qarvo::platform
