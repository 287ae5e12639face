// The main window: a GTK window holding the web view, built from the window settings. Closing it
// empties the window map and so ends the loop with code 0.
#include <map>

#include "platform/gtk_shared.h"
#include "platform/platform.h"
#include "platform/web_view.h"

namespace qarvo::platform {

namespace {

// Set by createMainWindow and cleared by onDestroy, so the accessors below return nullptr before
// and after the window's life.
GtkWindow* window = nullptr;
WebKitWebView* view = nullptr;
std::string label;
// Only createMainWindow inserts here, under the main label, so the main window's destroy empties
// the map.
std::map<std::string, GtkWindow*> windows;

void onDestroy(GtkWidget*, gpointer) {
  guarded([] {
    // Clearing the pointers keeps later callers from reaching a destroyed window; the loop ends
    // with code 0 once no window is left.
    windows.erase(label);
    window = nullptr;
    view = nullptr;
    if (windows.empty()) endLoop(0);
  });
}

void setIcon(GtkWindow* w, const WindowIcon& icon) {
  // A 16×16 icon needs exactly 16*16*4 = 1024 RGBA bytes. The size_t cast keeps the product from
  // overflowing int, and any other size is ignored.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != size_t(icon.width) * icon.height * 4) {
    return;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width),
                                                int(icon.height), int(icon.width) * 4);
  // The pixbuf holds its own reference to the bytes, so this one can be released.
  g_bytes_unref(bytes);
  gtk_window_set_icon(w, pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

GtkWindow* mainWindow() { return window; }
DialogFolders& dialogFolders() {
  // Made on first call and kept for the whole run.
  static DialogFolders folders;
  return folders;
}
WebKitWebView* mainWebView() { return view; }
const std::string& mainLabel() { return label; }

std::optional<std::string> createMainWindow(const WindowOptions& options, AssetHandler assets,
                                            IpcHandlers ipc) {
  // Set even when the web view fails, in which case window stays nullptr and the map stays empty.
  label = options.label;
  WebKitWebView* web = createWebView(options, std::move(assets), std::move(ipc));
  if (!web) return std::string("the web view could not be created");

  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window = GTK_WINDOW(w);
  view = web;
  windows[label] = window;
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, options.width, options.height);
  GdkGeometry hints{};
  int mask = 0;
  // Only bounds that are given matter. The missing side of a minimum becomes 0 and of a maximum
  // G_MAXINT, so maxWidth 1200 alone gives 1200 by G_MAXINT.
  if (options.minWidth || options.minHeight) {
    hints.min_width = options.minWidth.value_or(0);
    hints.min_height = options.minHeight.value_or(0);
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (options.maxWidth || options.maxHeight) {
    hints.max_width = options.maxWidth.value_or(G_MAXINT);
    hints.max_height = options.maxHeight.value_or(G_MAXINT);
    mask |= GDK_HINT_MAX_SIZE;
  }
  // Hints are applied only when at least one bound was set.
  if (mask) gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(mask));
  gtk_window_set_resizable(window, options.resizable);
  gtk_window_set_decorated(window, options.decorations);
  if (options.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (options.icon) setIcon(window, *options.icon);
  // Painted before the view is added, so the window's first frame shows the page colour rather
  // than grey.
  paintPageBackground(w, web);
  gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(web));
  g_signal_connect(w, "destroy", G_CALLBACK(onDestroy), nullptr);
  if (options.maximized) gtk_window_maximize(window);
  webkit_web_view_load_uri(web, options.url.c_str());
  if (options.visible) {
    gtk_widget_show_all(w);
    // A hidden window is never presented, whatever focus says.
    if (options.focus) gtk_window_present(window);
  }
  // nullopt means success; a returned text is the reason for failure.
  return std::nullopt;
}

}  // namespace qarvo::platform
