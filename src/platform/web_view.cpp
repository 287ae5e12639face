#include "platform/web_view.h"

#include "config/origins.h"
#include "platform/editing_keys.h"

namespace qarvo::platform {

namespace {

WebKitWebView* ownView = nullptr;

// The page lives on the asset scheme; a drop or a link must not carry the window off to a file or
// a web address, where neither the bridge nor the policy would hold.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string prefix = std::string(kAssetScheme) + ":";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
      std::string(uri).rfind(prefix, 0) == 0) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

bool isOwnWebView(WebKitWebView* candidate) { return candidate && candidate == ownView; }

std::string answerEnvelope(const HostAnswer& answer) {
  nlohmann::json envelope = answer.ok ? nlohmann::json{{"ok", true}, {"value", answer.value}}
                                      : nlohmann::json{{"ok", false}, {"error", answer.error}};
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

WebKitWebView* createWebView(const WindowOptions& window, AssetHandler assets, IpcHandler ipc) {
  // An ephemeral context: the program keeps nothing between runs and writes nothing on exit.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (std::string_view scheme : {kAssetScheme, kIpcScheme}) {
    std::string name(scheme);
    // Without both, module scripts from the asset scheme never load and the bridge's requests
    // are refused as mixed content.
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  registerAssetScheme(context, std::move(assets));
  registerIpcScheme(context, ipc);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const std::string& source : window.scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  registerMessagePath(manager, std::move(ipc));

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // The page only writes the clipboard, from the user's click on its copy button, which needs no
  // setting. Letting script use the clipboard freely would also let it read whatever another
  // program put there; left off, a read is refused (WebKit denies the permission it asks for).
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  answerEditingKeys(view);
  ownView = view;
  return view;
}

}  // namespace qarvo::platform
