// The bridge's message path: a script message with a reply, used when the web view refuses the
// direct path. The body is JSON: the argument object, or the bytes as an array of numbers.
#include "bridge/bridge_headers.h"
#include "bridge/decode_request.h"
#include "platform/web_view.h"

namespace qarvo::platform {

namespace {

gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                   gpointer data) {
  guarded([&] {
    WebKitWebView* view = mainWebView();
    HostRequest host;
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    host.pageUrl = page ? page : "";
    host.windowLabel = mainLabel();
    host.webviewLabel = mainLabel();
    char* text = jsc_value_to_json(value, 0);
    if (text) decodeMessage(host, text);
    g_free(text);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    auto& handler = *static_cast<IpcHandler*>(data);
    // Never answered (a wrong key): the reply is kept, so the page's call stays pending.
    handler(std::move(host), [reply, context](HostAnswer answer) {
      postToMainThread([reply, context, answer = std::move(answer)] {
        std::string envelope = answerEnvelope(answer);
        JSCValue* result = jsc_value_new_from_json(context, envelope.c_str());
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      });
    });
  });
  return TRUE;
}

}  // namespace

void registerMessagePath(WebKitUserContentManager* manager, IpcHandler handler) {
  std::string name(kMessageHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(),
                                                                         nullptr);
  auto* kept = new IpcHandler(std::move(handler));  // lives as long as the process
  std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), kept);
}

}  // namespace qarvo::platform
