/* A bare web view in a window of the program's size, showing one address: what WebKit itself takes
 * to paint a page, beside which bench/desktop/run puts the program's first paint. It draws
 * without compositing when the program would (no GPU render node), so that the two differ only
 * by what is the program's own. Usage: bare_view URI */
#include <dirent.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean has_render_node(void) {
  DIR* dri = opendir("/dev/dri");
  gboolean found = FALSE;
  if (!dri) return FALSE;
  for (struct dirent* e; (e = readdir(dri));) found |= strncmp(e->d_name, "renderD", 7) == 0;
  closedir(dri);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1250, 900);
  GtkWidget* view = webkit_web_view_new();
  if (!has_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
