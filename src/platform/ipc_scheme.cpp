// The bridge's direct path: a POST to the ipc scheme whose body is the argument object or the raw
// bytes, with the header fields beside it. The labels and the page address come from the web view
// itself, never from what the page writes into the request. The shell looks at every request's
// address and headers before one byte of the body is read, and bounds what is read.
#include <libsoup/soup.h>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/decode_request.h"
#include "config/origins.h"
#include "platform/web_view.h"
#include "text/percent_decoding.h"

namespace qarvo::platform {

namespace {

// The origin a page's address belongs to: "qarvo://localhost/x" gives "qarvo://localhost".
std::string originOf(const std::string& uri) {
  size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return {};
  size_t end = uri.find_first_of("/?#", scheme + 3);
  return uri.substr(0, end);
}

// Fills `into` from the stream up to `room` bytes; answers how many came and whether the stream
// held more than that.
struct Filled {
  size_t bytes = 0;
  bool more = false;
  bool failed = false;
};

Filled fill(GInputStream* stream, std::uint8_t* into, size_t room) {
  Filled f;
  while (f.bytes < room) {
    gssize n = g_input_stream_read(stream, into + f.bytes, room - f.bytes, nullptr, nullptr);
    if (n < 0) f.failed = true;
    if (n <= 0) return f;
    f.bytes += size_t(n);
  }
  std::uint8_t probe = 0;
  gssize n = g_input_stream_read(stream, &probe, 1, nullptr, nullptr);
  f.more = n > 0;
  f.failed = n < 0;
  return f;
}

// The web view does not say how long the body is. It is read into blocks that are never
// zero-filled, up to one byte past `limit` (which tells a body over it), then copied once into a
// buffer of its exact size: a buffer grown by doubling would touch and copy about twice as much
// memory. Each block is granted by `intake.reserve` before it is taken. The answer is the body, or
// the refusal: over the limit, the stream failed, or no room under the bound on bodies held.
std::variant<Bytes, HostAnswer> readBody(GInputStream* stream, const RequestIntake& intake) {
  Bytes body;
  if (!stream) return body;
  const size_t limit = intake.limit;
  constexpr size_t kBlockBytes = size_t{8} << 20;
  std::vector<std::pair<std::unique_ptr<std::uint8_t[]>, size_t>> blocks;
  size_t total = 0;
  for (bool more = true; more;) {
    const size_t room = std::min(kBlockBytes, limit + 1 - total);
    if (intake.reserve && !intake.reserve(room)) return intake.busy;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[room]);
    size_t filled = 0;
    while (filled < room) {
      gssize n = g_input_stream_read(stream, block.get() + filled, room - filled, nullptr, nullptr);
      if (n < 0) return intake.answer;
      if (n == 0) {
        more = false;
        break;
      }
      filled += size_t(n);
    }
    total += filled;
    if (total > limit) return intake.answer;
    if (filled > 0) blocks.emplace_back(std::move(block), filled);
  }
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

void answer(WebKitURISchemeRequest* request, const std::string& origin, const HostAnswer& a) {
  finish(request, a.ok ? 200 : 400, origin, answerEnvelope(a), false);
}

HostRequest headersOf(WebKitURISchemeRequest* request, WebKitWebView* view) {
  const char* page = webkit_web_view_get_uri(view);
  HostRequest host;
  host.pageUrl = page ? page : "";
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string prefix = std::string(kIpcScheme) + "://localhost/";
  std::string encoded = uri.rfind(prefix, 0) == 0 ? uri.substr(prefix.size()) : "";
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  host.commandKey = percentDecode(encoded);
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
  return host;
}

void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (!isOwnWebView(view)) {
      refuseSchemeRequest(request);
      return;
    }
    HostRequest host = headersOf(request, view);
    const std::string origin = originOf(host.pageUrl);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && g_ascii_strcasecmp(method, "OPTIONS") == 0) {
      finish(request, 204, origin, "", true);
      return;
    }
    // The bridge only ever posts; nothing else is a command.
    if (!method || g_ascii_strcasecmp(method, "POST") != 0) {
      refuseSchemeRequest(request);
      return;
    }
    auto& ipc = *static_cast<IpcHandlers*>(data);
    RequestIntake intake = ipc.admit(host);
    switch (intake.kind) {
      case RequestIntake::Kind::Drop:
        refuseSchemeRequest(request);
        return;
      case RequestIntake::Kind::Answer:
        answer(request, origin, intake.answer);
        return;
      case RequestIntake::Kind::ReadInto: {
        GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
        Filled f = stream ? fill(stream, intake.into, intake.limit) : Filled{};
        if (stream) g_object_unref(stream);
        answer(request, origin, intake.filled(!f.failed && !f.more && f.bytes == intake.limit));
        return;
      }
      case RequestIntake::Kind::Read:
        break;
    }
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    std::variant<Bytes, HostAnswer> body = readBody(stream, intake);
    if (stream) g_object_unref(stream);
    if (auto* refused = std::get_if<HostAnswer>(&body)) {
      answer(request, origin, *refused);
      return;
    }
    setSchemeBody(host, std::move(std::get<Bytes>(body)));
    host.bodyHold = std::move(intake.hold);
    g_object_ref(request);
    ipc.handle(std::move(host), [request, origin](std::optional<HostAnswer> reply) {
      postToMainThread([request, origin, reply = std::move(reply)] {
        if (reply) {
          answer(request, origin, *reply);
        } else {
          refuseSchemeRequest(request);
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
