/*
 * Builds the "dialog" service, whose script points the page's alert and confirm at the message
 * command and whose save command decodes its options and then runs saveWithDialog as a user task.
 * That function plans the dialog from the options and the current folder, lets the backend show
 * it, and admits the chosen file into the shared scope before answering with its path.
 */
#include "services/dialog_service.h"

#include <filesystem>

#include "lib/command_args.h"

namespace qarvo {

namespace {

// The page calls neither alert nor confirm; should it ever, the request goes through the same
// access check as every other command.
constexpr const char* kMessageScript = R"JS((() => {
  const bridge = window.__qarvoBridge;
  if (!bridge) return;
  window.alert = (message) => { bridge.invoke("plugin:dialog|message", { message: String(message) }); };
  window.confirm = (message) =>
    bridge.invoke("plugin:dialog|message", { message: String(message), buttons: "OkCancel" })
      .then((reply) => reply === "Ok");
})();)JS";

std::string currentFolder() {
  // The error_code form does not throw; on failure the path is empty and so is the folder.
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

}  // namespace

HostAnswer saveWithDialog(const SaveDialogOptions& options, const SaveDialogBackend& backend,
                          FileScope& scope) {
  std::optional<std::string> chosen = backend(planSaveDialog(options, currentFolder()));
  if (!chosen) return HostAnswer::success(nullptr);
  if (auto failure = allowChosenFile(scope, *chosen)) return HostAnswer::failure(*failure);
  return HostAnswer::success(*chosen);
}

Service makeDialogService(SaveDialogBackend backend, std::shared_ptr<FileScope> scope) {
  Service s;
  s.name = "dialog";
  s.script = kMessageScript;
  s.commands["save"] = [backend, scope](const HostRequest& request) {
    Decoded<SaveDialogOptions> options = argument<SaveDialogOptions>(request, "save", "options");
    if (!options.value) return answerNow(HostAnswer::failure(options.error));
    return runUserTask(
        [backend, scope, o = *options.value] { return saveWithDialog(o, backend, *scope); });
  };
  return s;
}

}  // namespace qarvo
