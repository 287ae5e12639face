// What the native save dialog is asked to show, as plain records that the layer above fills, and
// the rule that turns what the user typed into the one path the dialog answers. No toolkit here.
#pragma once

#include <functional>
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

// The folders the dialogs were in during this run, kept by the shell on its main thread, where
// both dialogs answer. None of them reaches the page.
struct DialogFolders {
  std::optional<std::string> opened;  // of the file last chosen in the open dialog
  std::optional<std::string> saved;   // of the file last saved
};

using FolderTest = std::function<bool(const std::string&)>;

// Where the save dialog starts when the page names no folder: the folder of the file being
// converted, else the last one saved to, else home; the first of them that can still be written.
std::string startFolder(const DialogFolders& folders, const std::string& home,
                        const FolderTest& writable);

// An existing folder this process may create files in.
bool isWritableFolder(const std::string& path);

// The file the dialog answers for the absolute path the user typed: the default extension added
// when the name has none, then "." and empty components dropped. The overwrite question, the
// answer and the file scope all take this one path.
std::string chosenPath(const std::string& typed, const std::optional<std::string>& extension);

}  // namespace qarvo::platform
