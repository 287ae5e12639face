// The asset scheme: the web view's requests for the page's files, answered by serving on the worker
// pool and handed back to the web view on the main thread.
#include "config/origins.h"
#include "platform/web_view.h"

namespace qarvo::platform {

namespace {

void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    if (!isOwnWebView(webkit_uri_scheme_request_get_web_view(request))) {
      refuseSchemeRequest(request);
      return;
    }
    auto& handler = *static_cast<AssetHandler*>(data);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    AssetRequest asked{webkit_uri_scheme_request_get_uri(request), method ? method : "GET"};
    g_object_ref(request);
    handler(std::move(asked), [request](AssetResponse answer) {
      postToMainThread([request, answer = std::move(answer)] {
        finishSchemeRequest(request, answer.status, answer.headers, answer.body.data(),
                            answer.body.size());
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
