// What the save command asks of the native dialog: the page's options turned into a title, a
// starting folder, a proposed name and the file types, independent of any toolkit.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qarvo {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // bare: "docx", not ".docx"
};

struct SaveDialogOptions {
  std::optional<std::string> title;
  std::vector<DialogFilter> filters;
  std::optional<std::string> defaultPath;
  std::optional<bool> canCreateDirectories;  // accepted; the dialog always allows it
};

void from_json(const nlohmann::json& j, DialogFilter& f);
void from_json(const nlohmann::json& j, SaveDialogOptions& o);

struct FileType {
  std::string label;
  std::vector<std::string> patterns;  // "*.docx"
};

struct SaveDialogPlan {
  std::optional<std::string> title;
  std::optional<std::string> folder;  // where the dialog starts; the system's choice when empty
  std::optional<std::string> proposedName;  // the name filled in
  std::vector<FileType> fileTypes;
  std::optional<std::string> defaultExtension;  // added to a name typed without one
};

// `currentFolder` anchors a relative defaultPath (the page sends a bare file name).
SaveDialogPlan planSaveDialog(const SaveDialogOptions& options, const std::string& currentFolder);

// The chosen path with the default extension added when its file name has none.
std::string withDefaultExtension(const std::string& path, const std::optional<std::string>& ext);

// Shows the dialog and waits for it: the chosen path, or nullopt when the user cancelled. The
// desktop supplies the native dialog; tests supply a scripted one.
using SaveDialogBackend = std::function<std::optional<std::string>(const SaveDialogPlan&)>;

}  // namespace qarvo
