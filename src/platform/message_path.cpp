// The bridge's message path: a script message with a reply, used when the web view refuses the
// direct path. The body is JSON: the argument object, or the bytes as an array of numbers. The
// message goes to the bridge as the web view delivered it.
#include "bridge/bridge_headers.h"
#include "platform/web_view.h"

namespace qarvo::platform {

namespace {

void reply(WebKitScriptMessageReply* to, JSCContext* context, const HostAnswer& answer) {
  std::string envelope = answerEnvelope(answer);
  JSCValue* result = jsc_value_new_from_json(context, envelope.c_str());
  webkit_script_message_reply_return_value(to, result);
  g_object_unref(result);
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* to,
                   gpointer data) {
  guarded([&] {
    WebKitWebView* view = mainWebView();
    RawRequest raw;
    raw.path = RawRequest::Path::Message;
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    raw.pageUrl = page ? page : "";
    raw.windowLabel = mainLabel();
    raw.webviewLabel = mainLabel();
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    char* text = jsc_value_to_json(value, 0);
    if (text) raw.message = text;
    g_free(text);
    webkit_script_message_reply_ref(to);
    auto& ipc = *static_cast<IpcHandlers*>(data);
    ipc.take(std::move(raw), [to, context](RequestReply answer) {
      postToMainThread([to, context, answer = std::move(answer)] {
        // Without an answer the reply is released unanswered.
        if (answer.kind == RequestReply::Kind::Answer) reply(to, context, answer.answer);
        webkit_script_message_reply_unref(to);
        g_object_unref(context);
      });
    });
  });
  return TRUE;
}

}  // namespace

void registerMessagePath(WebKitUserContentManager* manager, IpcHandlers handlers) {
  std::string name(kMessageHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(),
                                                                         nullptr);
  auto* kept = new IpcHandlers(std::move(handlers));  // lives as long as the process
  std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), kept);
}

}  // namespace qarvo::platform
