// The bridge's direct path: a POST to the ipc scheme whose body is the argument object or the raw
// bytes, with the header fields beside it. The labels and the page address come from the web view
// itself, never from what the page writes into the request.
#include <libsoup/soup.h>

#include <cctype>

#include "config/origins.h"
#include "platform/web_view.h"

namespace qarvo::platform {

namespace {

Bytes readBody(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  guint8 chunk[65536];
  for (;;) {
    gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  g_object_unref(stream);
  return body;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void finish(WebKitURISchemeRequest* request, int status, const std::string& origin,
            const std::string& body, bool preflight) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(body.size()));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  if (preflight) {
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
  }
  soup_message_headers_append(headers, "Content-Type", "application/json");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (!isOwnWebView(view)) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not served");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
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
            (*static_cast<std::map<std::string, std::string>*>(map))[lower(name)] = value;
          },
          &host.headers);
    }
    Bytes body = readBody(request);
    const std::string* type = headerOf(host, "content-type");
    if (type && type->rfind("application/json", 0) == 0) {
      host.body = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
      if (std::get<nlohmann::json>(host.body).is_discarded()) host.body = std::move(body);
    } else {
      host.body = std::move(body);
    }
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
