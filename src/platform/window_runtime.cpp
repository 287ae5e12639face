// Connecting to the display, and finding out whether the web view can run at all.
#include <unistd.h>

#include "platform/gtk_shared.h"
#include "platform/platform.h"

namespace qarvo::platform {

namespace {

bool runtimeFound = false;

void ignoreChange(GtkRecentManager*) {}

// The desktop's list of recently used files belongs to the user and to every program on it. The
// toolkit's file dialogs would add to it and rewrite it whole on each change: dropping entries by
// its age limit, or every entry at once while recording is switched off. This program leaves the
// list as it found it. With recording off nothing is added; the change handler, which is where
// the list is written, does nothing; and the event loop does not end with the toolkit's final
// write either (runEventLoop).
void leaveRecentFilesAlone() {
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  g_type_class_ref(GTK_TYPE_RECENT_MANAGER);  // its signal exists once its class does; kept
  g_signal_override_class_handler("changed", GTK_TYPE_RECENT_MANAGER, G_CALLBACK(ignoreChange));
}

}  // namespace

std::optional<std::string> createWindowRuntime() {
  // The file chooser keeps its own settings (sizes, last folders) through GSettings; held in
  // memory they end with the run, as everything else of it does.
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  if (!gtk_init_check(nullptr, nullptr)) return std::string("cannot open display");
  leaveRecentFilesAlone();
  // The web view runs its pages in helper processes installed beside the library; without them
  // no page can ever load.
  runtimeFound = access(QARVO_WEB_PROCESS_PATH, X_OK) == 0;
  return std::nullopt;
}

bool webViewRuntimeAvailable() { return runtimeFound; }

void showMissingRuntimeDialog() {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                             "Could not find the WebKitGTK web view runtime.");
  gtk_window_set_title(GTK_WINDOW(dialog), "Error");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "%s",
      "Please make sure it is installed, or install it with your system's package manager "
      "(package libwebkit2gtk-4.1-0).\n\n"
      "You may have it installed on another user account, but it is not available for this one.");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace qarvo::platform
