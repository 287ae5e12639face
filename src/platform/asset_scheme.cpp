// The asset scheme: the web view's requests for the page's files, answered by serving on the worker
// pool and handed back to the web view on the main thread.
#include <libsoup/soup.h>

#include "config/origins.h"
#include "platform/web_view.h"

namespace qarvo::platform {

namespace {

void finish(WebKitURISchemeRequest* request, const AssetResponse& answer) {
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, gint64(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, guint(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    if (!isOwnWebView(webkit_uri_scheme_request_get_web_view(request))) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not served");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto& handler = *static_cast<AssetHandler*>(data);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    AssetRequest asked{webkit_uri_scheme_request_get_uri(request), method ? method : "GET"};
    g_object_ref(request);
    handler(std::move(asked), [request](AssetResponse answer) {
      postToMainThread([request, answer = std::move(answer)] {
        finish(request, answer);
        g_object_unref(request);
      });
    });
  });
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, AssetHandler handler) {
  auto* kept = new AssetHandler(std::move(handler));  // lives as long as the context
  webkit_web_context_register_uri_scheme(context, std::string(kAssetScheme).c_str(), onRequest,
                                         kept,
                                         [](gpointer p) { delete static_cast<AssetHandler*>(p); });
}

}  // namespace qarvo::platform
