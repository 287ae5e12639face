#include "platform/web_view.h"

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <vector>

#include "config/origins.h"
#include "platform/editing_keys.h"
#include "platform/file_chooser.h"

namespace qarvo::platform {

namespace {

WebKitWebView* ownView = nullptr;

// The page lives at the asset origin; a drop, a link or page script must not carry the window off
// to a file, a web address or another host of the asset scheme, where neither the bridge nor the
// policy would hold.
bool isOwnOrigin(const char* uri) {
  if (!uri) return false;
  std::string_view address(uri);
  if (!address.starts_with(kAssetOrigin)) return false;
  address.remove_prefix(kAssetOrigin.size());
  return address.empty() || address.front() == '/';
}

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
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isOwnOrigin(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The context menu keeps what edits or copies text; everything that moves the page (back,
// forward, stop, reload: a reload wipes what the user typed) or opens and saves addresses goes.
constexpr std::array kEditingActions = {
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
    WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
    WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU,
    WEBKIT_CONTEXT_MENU_ACTION_BOLD,
    WEBKIT_CONTEXT_MENU_ACTION_ITALIC,
    WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE,
    WEBKIT_CONTEXT_MENU_ACTION_OUTLINE,
    WEBKIT_CONTEXT_MENU_ACTION_CUSTOM,  // the program's own items
};

bool isEditing(WebKitContextMenuItem* item) {
  WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  for (WebKitContextMenuAction kept : kEditingActions) {
    if (kept == action) return true;
  }
  return false;
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  std::vector<WebKitContextMenuItem*> kept;  // nullptr: a separator between two kept groups
  bool gap = false;
  for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
    if (webkit_context_menu_item_is_separator(item)) {
      gap = !kept.empty();
    } else if (isEditing(item)) {
      if (gap) kept.push_back(nullptr);
      gap = false;
      kept.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));
    }
  }
  webkit_context_menu_remove_all(menu);
  for (WebKitContextMenuItem* item : kept) {
    webkit_context_menu_append(menu, item ? item : webkit_context_menu_item_new_separator());
    if (item) g_object_unref(item);
  }
  return kept.empty();  // an empty menu is not shown
}

// A web process that ends (a crash, the system's memory limit) leaves the window blank: the page
// is loaded again, with a query that has it tell the user in its message line. A page that keeps
// ending is given up after a few tries rather than reloaded for ever.
struct Restart {
  std::string url;
  std::function<void()> pageGone;
  std::deque<std::chrono::steady_clock::time_point> recent;
};

constexpr int kRestartsPerMinute = 3;
constexpr std::string_view kRestartedQuery = "restarted=1";

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
  guarded([&] {
    auto& restart = *static_cast<Restart*>(data);
    if (restart.pageGone) restart.pageGone();
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const auto now = std::chrono::steady_clock::now();
    while (!restart.recent.empty() && now - restart.recent.front() > std::chrono::minutes(1)) {
      restart.recent.pop_front();
    }
    if (int(restart.recent.size()) >= kRestartsPerMinute) return;
    restart.recent.push_back(now);
    std::string url = restart.url.substr(0, restart.url.find('#'));
    url.append(url.find('?') == std::string::npos ? "?" : "&");
    url.append(kRestartedQuery);
    webkit_web_view_load_uri(view, url.c_str());
  });
}

void watchWebProcess(WebKitWebView* view, const WindowOptions& window,
                     std::function<void()> pageGone) {
  auto* restart = new Restart{window.url, std::move(pageGone), {}};  // lives with the view
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), restart,
      [](gpointer p, GClosure*) { delete static_cast<Restart*>(p); }, GConnectFlags(0));
  // A page that a new one replaces (a reload, a navigation) is gone as surely as one whose process
  // ended: what it was sending is released.
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto& r = *static_cast<Restart*>(data);
                     if (event == WEBKIT_LOAD_COMMITTED && r.pageGone) guarded(r.pageGone);
                   }),
                   restart);
}

void addScripts(WebKitUserContentManager* manager, const std::vector<std::string>& sources,
                WebKitUserContentInjectedFrames frames) {
  for (const std::string& source : sources) {
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
}

// Compositing draws through OpenGL. Without a GPU to draw on (no render node: a virtual machine,
// a remote desktop, Xvfb), Mesa draws it in software: about 140 MB more in the web process (the
// software rasteriser's compiler and the layers' buffers) and CPU, for the same picture. With a
// GPU compositing stays, since it scrolls and repaints long texts away from the page's script.
bool hasRenderNode() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// The page's own background (body in web/page/styles.css): the window shows it from its first
// frame instead of the toolkit's grey while the web process starts and the page loads.
constexpr const char* kPageBackground = "#f8fbff";

}  // namespace

void paintPageBackground(GtkWidget* window, WebKitWebView* view) {
  GdkRGBA colour;
  gdk_rgba_parse(&colour, kPageBackground);
  webkit_web_view_set_background_color(view, &colour);
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = std::string("window { background-color: ") + kPageBackground + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

bool isOwnWebView(WebKitWebView* candidate) { return candidate && candidate == ownView; }

std::string answerEnvelope(const HostAnswer& answer) {
  nlohmann::json envelope = answer.ok ? nlohmann::json{{"ok", true}, {"value", answer.value}}
                                      : nlohmann::json{{"ok", false}, {"error", answer.error}};
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

WebKitWebView* createWebView(const WindowOptions& window, AssetHandler assets, IpcHandlers ipc) {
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
  addScripts(manager, window.frameScripts, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  addScripts(manager, window.scripts, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  registerMessagePath(manager, ipc);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // The page only writes the clipboard, from the user's click on its copy button, which needs no
  // setting. Letting script use the clipboard freely would also let it read whatever another
  // program put there; left off, a read is refused (WebKit denies the permission it asks for).
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  if (!hasRenderNode()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  watchWebProcess(view, window, ipc.pageGone);
  answerEditingKeys(view);
  offerAcceptedFiles(view);
  ownView = view;
  return view;
}

}  // namespace qarvo::platform
