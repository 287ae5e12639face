// The native save dialog. GTK dialogs live on the main thread, so the worker that runs the save
// command posts the dialog there and waits for its answer.
#include <filesystem>
#include <future>
#include <memory>

#include "platform/file_filter.h"
#include "platform/gtk_shared.h"
#include "platform/platform.h"

namespace qarvo::platform {

namespace {

struct Showing {
  SaveDialogPlan plan;
  std::promise<std::optional<std::string>> answer;
  bool answered = false;

  void settle(std::optional<std::string> path) {
    if (answered) return;
    answered = true;
    answer.set_value(std::move(path));
  }
};

// GTK confirms replacing the name the user typed; when the default extension turns that name into
// another one, that other file deserves the same question. A name that is there at all counts,
// a link to nowhere included: the write would go through it.
bool mayReplace(GtkWindow* parent, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
  std::string name = std::filesystem::path(path).filename().string();
  GtkWidget* ask =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                             "A file named \xE2\x80\x9C%s\xE2\x80\x9D already exists. "
                             "Do you want to replace it?",
                             name.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(ask), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(ask), GTK_RESPONSE_CANCEL);
  int reply = gtk_dialog_run(GTK_DIALOG(ask));
  gtk_widget_destroy(ask);
  return reply == GTK_RESPONSE_ACCEPT;
}

void onResponse(GtkDialog* dialog, int response, gpointer data) {
  auto* showing = static_cast<Showing*>(data);
  guarded([&] {
    if (response == GTK_RESPONSE_ACCEPT) {
      char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      if (!chosen) return;  // nothing usable typed: the dialog stays open
      std::string typed = chosen;
      g_free(chosen);
      std::string path = chosenPath(typed, showing->plan.defaultExtension);
      if (path != chosenPath(typed, std::nullopt) && !mayReplace(GTK_WINDOW(dialog), path)) return;
      dialogFolders().saved = std::filesystem::path(path).parent_path().string();
      showing->settle(path);
    } else {
      showing->settle(std::nullopt);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
  });
}

void onDestroyed(GtkWidget*, gpointer data) {
  auto* showing = static_cast<Showing*>(data);
  showing->settle(std::nullopt);  // closed with its window
  delete showing;
}

void show(Showing* showing) {
  const SaveDialogPlan& plan = showing->plan;
  GtkWindow* owner = mainWindow();
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      plan.title ? plan.title->c_str() : "Save File", owner, GTK_FILE_CHOOSER_ACTION_SAVE,
      "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  for (const FileType& type : plan.fileTypes)
    gtk_file_chooser_add_filter(chooser, newFileFilter(type));
  // A page that names no folder (it sends a bare name) gets the one its user works in, never the
  // process's current folder, which is wherever the program was started from.
  const std::string folder =
      plan.folder ? *plan.folder : startFolder(dialogFolders(), g_get_home_dir(), isWritableFolder);
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (plan.proposedName) gtk_file_chooser_set_current_name(chooser, plan.proposedName->c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), showing);
  g_signal_connect(dialog, "destroy", G_CALLBACK(onDestroyed), showing);
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

std::optional<std::string> runSaveDialog(const SaveDialogPlan& plan) {
  auto* showing = new Showing{plan, {}, false};
  std::future<std::optional<std::string>> answer = showing->answer.get_future();
  postToMainThread([showing] {
    if (!mainWindow()) {
      showing->settle(std::nullopt);
      delete showing;
      return;
    }
    show(showing);
  });
  return answer.get();
}

}  // namespace qarvo::platform
