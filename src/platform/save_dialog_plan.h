// What the native save dialog is asked to show, as plain records that the layer above fills, and
// the rule that turns what the user typed into the one path the dialog answers. No toolkit here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_type.h"

namespace qarvo::platform {

struct SaveDialogPlan {
  std::optional<std::string> title;
  std::optional<std::string> folder;  // where the dialog starts; the system's choice when empty
  std::optional<std::string> proposedName;  // the name filled in
  std::vector<FileType> fileTypes;
  // Added to a name typed without one. A plain extension only (no separator, no ".."): the layer
  // above refuses any other before a dialog opens.
  std::optional<std::string> defaultExtension;
};

// The file the dialog answers for the absolute path the user typed: the default extension added
// when the name has none, then "." and empty components dropped. The overwrite question, the
// answer and the file scope all take this one path.
std::string chosenPath(const std::string& typed, const std::optional<std::string>& extension);

}  // namespace qarvo::platform
