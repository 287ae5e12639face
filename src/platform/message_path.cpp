// The bridge's message path: a script message with a reply, used when the web view refuses the
// direct path. The body is JSON: the argument object, or the bytes as an array of numbers.
#include <cctype>

#include "bridge/bridge_headers.h"
#include "lib/command_args.h"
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
    // The parser and the value's destruction do not recurse; printing does, so a header value
    // deeper than any command needs is dropped, and the payload is moved, never copied: the
    // dispatch refuses one that nests too deep with its own answer.
    nlohmann::json message = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    g_free(text);
    if (message.is_object()) {
      if (auto c = message.find("cmd"); c != message.end() && c->is_string()) host.commandKey = *c;
      if (auto h = message.find("headers"); h != message.end() && h->is_object()) {
        for (auto& [name, v] : h->items()) {
          std::string key = name;
          for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
          if (v.is_string()) {
            host.headers[key] = v.get<std::string>();
          } else if (nestsWithin(v)) {
            host.headers[key] = v.dump();
          }
        }
      }
      if (auto p = message.find("payload"); p != message.end()) host.body = std::move(*p);
    }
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
