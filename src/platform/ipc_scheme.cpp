// The bridge's direct path: a POST to the ipc scheme whose body is the argument object or the raw
// bytes, with the header fields beside it. The labels and the page address come from the web view
// itself, never from what the page writes into the request. The shell looks at every request's
// address and headers before one byte of the body is read, and bounds what is read.
#include <libsoup/soup.h>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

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

void answer(WebKitURISchemeRequest* request, const std::string& origin, const HostAnswer& a) {
  finish(request, a.ok ? 200 : 400, origin, answerEnvelope(a), false);
}

// The body's stream, asked for only when the bridge reads the body: for a body the web view
// cannot hand over (one the body guard never saw), asking is what ends the program.
struct LazyBody {
  WebKitURISchemeRequest* request;
  GInputStream* stream = nullptr;
  bool asked = false;
  ~LazyBody() {
    if (stream) g_object_unref(stream);
  }
  GInputStream* get() {
    if (!asked) stream = webkit_uri_scheme_request_get_http_body(request);
    asked = true;
    return stream;
  }
};

// Everything the web view says of the request, as it says it: the bridge decodes and checks it.
RawRequest rawOf(WebKitURISchemeRequest* request, WebKitWebView* view, LazyBody& body) {
  const char* page = webkit_web_view_get_uri(view);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  RawRequest raw;
  raw.method = method ? method : "";
  raw.address = webkit_uri_scheme_request_get_uri(request);
  raw.pageUrl = page ? page : "";
  raw.windowLabel = mainLabel();
  raw.webviewLabel = mainLabel();
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer into) {
          static_cast<RawRequest*>(into)->headers.emplace_back(name, value);
        },
        &raw);
  }
  raw.read = [&body](std::uint8_t* into, std::size_t room) -> long {
    GInputStream* stream = body.get();
    if (!stream) return 0;
    return long(g_input_stream_read(stream, into, room, nullptr, nullptr));
  };
  return raw;
}

void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (!isOwnWebView(view)) {
      refuseSchemeRequest(request);
      return;
    }
    const char* page = webkit_web_view_get_uri(view);
    const std::string origin = originOf(page ? page : "");
    // The body is read, if at all, while the bridge takes the request, and let go of after.
    LazyBody body{request};
    g_object_ref(request);
    auto& ipc = *static_cast<IpcHandlers*>(data);
    ipc.take(rawOf(request, view, body), [request, origin](RequestReply reply) {
      postToMainThread([request, origin, reply = std::move(reply)] {
        switch (reply.kind) {
          case RequestReply::Kind::Release:
            refuseSchemeRequest(request);
            break;
          case RequestReply::Kind::Answer:
            answer(request, origin, reply.answer);
            break;
          case RequestReply::Kind::Preflight:
            finish(request, 204, origin, "", true);
            break;
        }
        g_object_unref(request);
      });
    });
  });
}

}  // namespace

void registerIpcScheme(WebKitWebContext* context, IpcHandlers handlers) {
  auto* kept = new IpcHandlers(std::move(handlers));
  webkit_web_context_register_uri_scheme(context, std::string(kIpcScheme).c_str(), onRequest, kept,
                                         [](gpointer p) { delete static_cast<IpcHandlers*>(p); });
}

}  // namespace qarvo::platform
