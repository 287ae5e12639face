// The web view hands its file chooser the MIME types a file input accepts but drops the file
// extensions, and the page's input accepts by extension, so its default chooser listed every
// file. Here the chooser is built with the filter a browser gives: the accepted extensions (in
// any case, as the page's validation takes them) and MIME types, read from the page's file input
// in a script world of the program's own, out of reach of the page's script.
#include "platform/file_chooser.h"

#include <memory>
#include <string>
#include <vector>

namespace qarvo::platform {
namespace {

constexpr const char* kWorld = "qarvo-file-chooser";
constexpr const char* kReadAccept =
    "const inputs = document.querySelectorAll('input[type=file]');"
    "inputs.length === 1 ? inputs[0].accept : ''";

struct Pending {
  WebKitWebView* view;
  WebKitFileChooserRequest* request;
};

std::vector<std::string> acceptEntries(const std::string& accept) {
  std::vector<std::string> entries;
  std::string entry;
  for (const char c : accept + ",") {
    if (c == ',') {
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else if (c != ' ') {
      entry += static_cast<char>(g_ascii_tolower(c));
    }
  }
  return entries;
}

gboolean hasAcceptedExtension(const GtkFileFilterInfo* info, gpointer data) {
  const auto* extensions = static_cast<const std::vector<std::string>*>(data);
  if (info->display_name == nullptr) return FALSE;
  gchar* lower = g_ascii_strdown(info->display_name, -1);
  const std::string name(lower);
  g_free(lower);
  for (const std::string& ext : *extensions) {
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
      return TRUE;
  }
  return FALSE;
}

// The filter for the accepted entries, or nullptr when the input accepts everything.
GtkFileFilter* filterFor(const std::string& accept) {
  const std::vector<std::string> entries = acceptEntries(accept);
  if (entries.empty()) return nullptr;
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, accept.c_str());
  auto* extensions = new std::vector<std::string>();
  for (const std::string& e : entries) {
    if (e.front() == '.') {
      extensions->push_back(e);
    } else {
      gtk_file_filter_add_mime_type(filter, e.c_str());
    }
  }
  gtk_file_filter_add_custom(
      filter, GTK_FILE_FILTER_DISPLAY_NAME, hasAcceptedExtension, extensions,
      [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
  return filter;
}

void runChooser(const Pending& pending, const std::string& accept) {
  const bool multiple = webkit_file_chooser_request_get_select_multiple(pending.request);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(pending.view));
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(multiple ? "Select Files" : "Select File",
                                  gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
                                  "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (GtkFileFilter* filter = filterFor(accept)) {
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_file_chooser_set_filter(chooser, filter);
  }
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GSList* chosen = gtk_file_chooser_get_filenames(chooser);
    std::vector<const gchar*> paths;
    for (GSList* p = chosen; p != nullptr; p = p->next)
      paths.push_back(static_cast<gchar*>(p->data));
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(pending.request, paths.data());
    g_slist_free_full(chosen, g_free);
  } else {
    webkit_file_chooser_request_cancel(pending.request);
  }
  gtk_widget_destroy(dialog);
}

void onAcceptRead(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  guarded([&] {
    std::string accept;
    if (JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
      if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        accept = text;
        g_free(text);
      }
      g_object_unref(value);
    }
    runChooser(*pending, accept);
  });
  g_object_unref(pending->request);
}

gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  auto* pending = new Pending{view, WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))};
  webkit_web_view_evaluate_javascript(view, kReadAccept, -1, kWorld, nullptr, nullptr, onAcceptRead,
                                      pending);
  return TRUE;
}

}  // namespace

void offerAcceptedFiles(WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), nullptr);
}

}  // namespace qarvo::platform
