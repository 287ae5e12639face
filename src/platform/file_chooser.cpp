// The web view hands a file input's open request the media types its accept list names but not
// its extensions, and the page's input accepts by extension, so the web view's own dialog listed
// every file. The extensions are read from the page here, in a script world of the program's own
// that page script cannot reach, while the request is held.
//
// Each request is answered exactly once and nothing waits in a loop of its own: the read's answer
// and a timer race to open the dialog (a page busy past the timer gets a dialog filtered by media
// types only, and its late answer is dropped), and the dialog answers from its response signal or,
// closed any other way, cancels. The dialog is only started from the read's answer, never run to
// its end inside it: that answer is the web view's callback, and the page's later requests must
// not depend on what the user does meanwhile.
#include "platform/file_chooser.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_chooser_plan.h"
#include "platform/file_filter.h"

namespace qarvo::platform {
namespace {

constexpr const char* kWorld = "qarvo-file-chooser";
// The accept list when every file input of the page has the same one (the page has one); empty
// when they differ, since the request does not say which input opened it.
constexpr const char* kReadAccept =
    "(() => { const accepts = new Set(Array.from("
    "document.querySelectorAll('input[type=file]'), (input) => input.accept));"
    " return accepts.size === 1 ? accepts.values().next().value : ''; })()";
constexpr guint kReadWaitMs = 1000;

struct Opening {
  WebKitWebView* view;
  WebKitFileChooserRequest* request;
  bool shown = false;
  bool answered = false;
  guint timer = 0;

  Opening(WebKitWebView* v, WebKitFileChooserRequest* r)
      : view(WEBKIT_WEB_VIEW(g_object_ref(v))),
        request(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(r))) {}
  Opening(const Opening&) = delete;
  Opening& operator=(const Opening&) = delete;
  ~Opening() {
    if (!answered) webkit_file_chooser_request_cancel(request);
    g_object_unref(request);
    g_object_unref(view);
  }
};
using Shared = std::shared_ptr<Opening>;

// Each callback that may still run holds its own reference to the opening.
gpointer hold(const Shared& opening) { return new Shared(opening); }
void release(gpointer data) { delete static_cast<Shared*>(data); }

std::vector<std::string> requestedMediaTypes(WebKitFileChooserRequest* request) {
  std::vector<std::string> types;
  if (const gchar* const* listed = webkit_file_chooser_request_get_mime_types(request)) {
    for (; *listed; ++listed) types.emplace_back(*listed);
  }
  return types;
}

void onResponse(GtkDialog* dialog, int response, gpointer data) {
  guarded([&] {
    Opening& opening = **static_cast<Shared*>(data);
    if (opening.answered) return;
    opening.answered = true;
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      std::vector<const gchar*> paths;
      for (GSList* p = chosen; p; p = p->next) paths.push_back(static_cast<const gchar*>(p->data));
      paths.push_back(nullptr);
      if (paths.size() > 1) {
        // The save dialog that follows starts beside the file being converted.
        dialogFolders().opened = std::filesystem::path(paths.front()).parent_path().string();
        webkit_file_chooser_request_select_files(opening.request, paths.data());
      } else {
        webkit_file_chooser_request_cancel(opening.request);
      }
      g_slist_free_full(chosen, g_free);
    } else {
      webkit_file_chooser_request_cancel(opening.request);
    }
  });
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show(const Shared& opening, const std::string& accept) {
  if (opening->shown) return;
  opening->shown = true;
  if (opening->timer) g_source_remove(opening->timer);
  opening->timer = 0;

  const bool multiple = webkit_file_chooser_request_get_select_multiple(opening->request);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(opening->view));
  if (!gtk_widget_is_toplevel(top)) return;  // the window is closing: the request is cancelled
  GtkWindow* parent = GTK_WINDOW(top);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      multiple ? "Select Files" : "Select File", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  if (const auto plan = acceptFilter(accept, requestedMediaTypes(opening->request))) {
    GtkFileFilter* accepted = newFileFilter(*plan);
    gtk_file_chooser_add_filter(chooser, accepted);
    // A browser keeps a way out of its filter too; a file of another type is then refused by the
    // page with its own message.
    gtk_file_chooser_add_filter(chooser, newFileFilter({"All files", {"*"}}));
    gtk_file_chooser_set_filter(chooser, accepted);
  }
  // The dialog's reference to the opening goes with the dialog, however it is closed.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(onResponse), hold(opening),
      [](gpointer data, GClosure*) { release(data); }, GConnectFlags(0));
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

void onAcceptRead(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Shared> opening(static_cast<Shared*>(data));
  guarded([&] {
    std::string accept;
    GError* error = nullptr;
    if (JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
      if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        accept = text;
        g_free(text);
      }
      g_object_unref(value);
    }
    if (error) g_error_free(error);  // an unreadable page: the dialog filters by media type only
    show(*opening, accept);
  });
}

gboolean onReadTooLong(gpointer data) {
  guarded([&] {
    const Shared& opening = *static_cast<Shared*>(data);
    opening->timer = 0;
    show(opening, "");
  });
  return G_SOURCE_REMOVE;
}

gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  guarded([&] {
    auto opening = std::make_shared<Opening>(view, request);
    opening->timer =
        g_timeout_add_full(G_PRIORITY_DEFAULT, kReadWaitMs, onReadTooLong, hold(opening), release);
    webkit_web_view_evaluate_javascript(view, kReadAccept, -1, kWorld, nullptr, nullptr,
                                        onAcceptRead, hold(opening));
  });
  return TRUE;
}

}  // namespace

void offerAcceptedFiles(WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), nullptr);
}

}  // namespace qarvo::platform
