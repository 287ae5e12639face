// The web view's GTK 3 key bindings have no undo or redo, so Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y
// would reach the page as plain key events and do nothing. They are answered here with the web
// view's own editing commands, which undo and redo the focused text box's edits as a browser does
// (and do nothing where nothing can be undone). The keys are taken only after the page has seen
// them: the web view hands every key to the page first and gives back those it left unhandled, so
// a page that answers one of them itself is not overridden.
#include "platform/editing_keys.h"

namespace qarvo::platform {
namespace {

const char* commandFor(const GdkEventKey* key) {
  const guint mods = key->state & gtk_accelerator_get_default_mod_mask();
  const guint k = gdk_keyval_to_lower(key->keyval);
  if (mods == GDK_CONTROL_MASK && k == GDK_KEY_z) return WEBKIT_EDITING_COMMAND_UNDO;
  if (mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && k == GDK_KEY_z)
    return WEBKIT_EDITING_COMMAND_REDO;
  if (mods == GDK_CONTROL_MASK && k == GDK_KEY_y) return WEBKIT_EDITING_COMMAND_REDO;
  return nullptr;
}

gboolean onKeyPress(GtkWidget* widget, GdkEventKey* key, gpointer) {
  const char* command = commandFor(key);
  if (command == nullptr) return FALSE;
  webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(widget), command);
  return TRUE;
}

}  // namespace

void answerEditingKeys(WebKitWebView* view) {
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
}

}  // namespace qarvo::platform
