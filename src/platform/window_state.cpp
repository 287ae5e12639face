// What the window service reports about the main window, read where GTK allows it: on the main
// thread.
#include <future>

#include "platform/gtk_shared.h"
#include "platform/platform.h"

namespace qarvo::platform {

// Waits on the future until the task posted to the main thread sets the promise; the lambda holds
// the promise by reference, so this frame must outlive it.
std::optional<WindowState> mainWindowState() {
  std::promise<std::optional<WindowState>> promise;
  auto future = promise.get_future();
  postToMainThread([&promise] {
    GtkWindow* w = mainWindow();
    WebKitWebView* v = mainWebView();
    if (!w || !v) {
      promise.set_value(std::nullopt);
      return;
    }
    WindowState s;
    s.title = gtk_window_get_title(w) ? gtk_window_get_title(w) : "";
    s.scaleFactor = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    // Sizes are logical pixels times the scale factor: an 800-wide view at scale 2 reports 1600.
    s.innerWidth = gtk_widget_get_allocated_width(GTK_WIDGET(v)) * s.scaleFactor;
    s.innerHeight = gtk_widget_get_allocated_height(GTK_WIDGET(v)) * s.scaleFactor;
    // Without a realized GDK window there are no frame extents, and the outer size is left
    // untouched.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    if (gdk) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(gdk, &frame);
      s.outerWidth = frame.width * s.scaleFactor;
      s.outerHeight = frame.height * s.scaleFactor;
    }
    s.resizable = gtk_window_get_resizable(w);
    s.maximized = gtk_window_is_maximized(w);
    s.visible = gtk_widget_get_visible(GTK_WIDGET(w));
    s.decorated = gtk_window_get_decorated(w);
    s.focused = gtk_window_is_active(w);
    promise.set_value(s);
  });
  return future.get();
}

}  // namespace qarvo::platform
