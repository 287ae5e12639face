// Handing one response of a custom scheme back to the web view: status, headers, body.
#include <libsoup/soup.h>

#include "platform/web_view.h"

namespace qarvo::platform {

void finishSchemeRequest(WebKitURISchemeRequest* request, int status,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const void* body, size_t size) {
  GBytes* bytes = g_bytes_new(body, size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(size));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  SoupMessageHeaders* sent = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    // The web view takes the type from its own setting, not from the header list.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
    soup_message_headers_append(sent, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, sent);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void refuseSchemeRequest(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not served");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace qarvo::platform
