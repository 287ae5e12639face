// The bridge's message path: a script message with a reply, used when the web view refuses the
// direct path. The body is JSON: the argument object, or the bytes as an array of numbers.
#include <cstring>

#include "bridge/body_limits.h"
#include "bridge/bridge_headers.h"
#include "bridge/decode_request.h"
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
    HostRequest host;
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    host.pageUrl = page ? page : "";
    host.windowLabel = mainLabel();
    host.webviewLabel = mainLabel();
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    char* text = jsc_value_to_json(value, 0);
    // The message arrives whole; what is parsed of it is bounded like a JSON body of the direct
    // path.
    const bool tooLarge = text && std::strlen(text) > kMaxJsonBodyBytes;
    if (text && !tooLarge) decodeMessage(host, text);
    g_free(text);
    if (tooLarge) {
      reply(to, context,
            HostAnswer::failure("request body is larger than " + std::to_string(kMaxJsonBodyBytes) +
                                " bytes"));
      g_object_unref(context);
      return;
    }
    webkit_script_message_reply_ref(to);
    auto& ipc = *static_cast<IpcHandlers*>(data);
    ipc.handle(std::move(host), [to, context](std::optional<HostAnswer> answer) {
      postToMainThread([to, context, answer = std::move(answer)] {
        // Without an answer the reply is released unanswered.
        if (answer) reply(to, context, *answer);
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
