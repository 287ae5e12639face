// The dialog service "dialog": the save command, and the script that routes the page's alert and
// confirm through the host's message command.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/service.h"
#include "services/file_scope.h"
#include "services/save_dialog_options.h"

namespace qarvo {

// Shows the dialog and waits for it: the chosen path, or nullopt when the user cancelled. The
// desktop supplies the native dialog; tests supply a scripted one.
using SaveDialogBackend =
    std::function<std::optional<std::string>(const platform::SaveDialogPlan&)>;

Service makeDialogService(SaveDialogBackend backend, std::shared_ptr<FileScope> scope);

// The save command's work once its options are decoded.
HostAnswer saveWithDialog(const SaveDialogOptions& options, const SaveDialogBackend& backend,
                          FileScope& scope);

}  // namespace qarvo
