/*
 * Helpers for the save dialog. startFolder picks the first writable remembered folder, opened
 * before saved, else home. chosenPath adds the default extension and normalises what the user
 * typed.
 */
#include "platform/save_dialog_plan.h"

#include <unistd.h>

#include <filesystem>

namespace qarvo::platform {

std::string startFolder(const DialogFolders& folders, const std::string& home,
                        const FolderTest& writable) {
  for (const std::optional<std::string>& folder : {folders.opened, folders.saved}) {
    if (folder && writable(*folder)) return *folder;
  }
  return home;
}

bool isWritableFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec) && access(path.c_str(), W_OK | X_OK) == 0;
}

std::string chosenPath(const std::string& typed, const std::optional<std::string>& extension) {
  std::filesystem::path p(typed);
  // Only a name without an extension gains one: "report" with "pdf" gives "report.pdf", while
  // "a.txt" stays as it is.
  if (extension && !extension->empty() && !p.has_extension()) p += "." + *extension;
  return p.lexically_normal().string();
}

}  // namespace qarvo::platform
