// The dialog service "dialog": the save command, and the script that routes the page's alert and
// confirm through the host's message command.
#pragma once

#include <memory>

#include "lib/service.h"
#include "services/file_scope.h"
#include "services/save_dialog_plan.h"

namespace qarvo {

Service makeDialogService(SaveDialogBackend backend, std::shared_ptr<FileScope> scope);

// The save command's work once its options are decoded.
HostAnswer saveWithDialog(const SaveDialogOptions& options, const SaveDialogBackend& backend,
                          FileScope& scope);

}  // namespace qarvo
