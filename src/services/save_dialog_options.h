// The save command's one argument, `options`, and the dialog it asks for: the page's options turned
// into the platform's plan (title, starting folder, proposed name, file types).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_dialog_plan.h"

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

// The dialog appends the first extension to a name typed without one, so an extension that could
// reach another folder or another name ("x/../../y", "a\0b") never fits the record: decoding
// throws, and the page gets the argument failure before any dialog opens. A default path with a
// NUL byte is refused the same way: the system would see only the part before it.
void from_json(const nlohmann::json& j, DialogFilter& f);
void from_json(const nlohmann::json& j, SaveDialogOptions& o);

// Not empty, no path separator, no "..", no control character (NUL included).
bool isPlainExtension(std::string_view extension);

// `currentFolder` anchors a relative defaultPath (the page sends a bare file name).
platform::SaveDialogPlan planSaveDialog(const SaveDialogOptions& options,
                                        const std::string& currentFolder);

}  // namespace qarvo
