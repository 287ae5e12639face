/*
 * Decodes the save command's JSON options, refusing extensions and default paths that could reach
 * another name or folder, and turns decoded options into the platform's dialog plan. Decoding
 * throws nlohmann exceptions, so a bad argument fails before planSaveDialog is ever called with
 * it. Planning splits the default path into a starting folder and a proposed name, and turns each
 * filter into glob patterns.
 */
#include "services/save_dialog_options.h"

#include <algorithm>
#include <filesystem>

#include "services/service_messages.h"

namespace qarvo {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string& why, const nlohmann::json& j) {
  // Raised as the library's own exception type, with `j` as context, so callers catch it together
  // with the library's other decoding errors.
  throw nlohmann::json::other_error::create(501, why, &j);
}

// Bytes below 0x20 and DEL; the cast keeps bytes of 0x80 and up, which are negative as a signed
// char, from counting as control.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

bool isPlainExtension(std::string_view e) {
  // "docx" and "tar.gz" pass; "", ".", "..", "a/b" and "a\\b" fail.
  return !e.empty() && e.find_first_of("/\\") == std::string_view::npos &&
         e.find("..") == std::string_view::npos && e != "." &&
         std::none_of(e.begin(), e.end(), isControl);
}

void from_json(const nlohmann::json& j, DialogFilter& f) {
  j.at("name").get_to(f.name);
  j.at("extensions").get_to(f.extensions);
  for (const std::string& e : f.extensions) {
    if (!isPlainExtension(e)) {
      refuse(extensionNotPlain(f.name, e), j);
    }
  }
}

void from_json(const nlohmann::json& j, SaveDialogOptions& o) {
  if (!j.is_object()) {
    throw nlohmann::json::type_error::create(302, notAnObject(j.type_name()), &j);
  }
  // An absent key and a null value both leave the field empty; value_type is the type inside the
  // optional, for example std::string for title.
  auto optional = [&](const char* key, auto& out) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null())
      out = it->template get<typename std::decay_t<decltype(out)>::value_type>();
  };
  optional("title", o.title);
  optional("defaultPath", o.defaultPath);
  optional("canCreateDirectories", o.canCreateDirectories);
  // filters is a plain vector, so it is read apart; each element goes through the DialogFilter
  // decoder above.
  if (auto it = j.find("filters"); it != j.end() && !it->is_null()) it->get_to(o.filters);
  if (o.defaultPath && o.defaultPath->find('\0') != std::string::npos) {
    refuse(kDefaultPathHasNul, j);
  }
}

platform::SaveDialogPlan planSaveDialog(const SaveDialogOptions& options,
                                        const std::string& currentFolder) {
  platform::SaveDialogPlan plan;
  plan.title = options.title;
  if (options.defaultPath && !options.defaultPath->empty()) {
    fs::path given;
    // Rebuilding part by part drops "." parts and the empty part that a trailing slash gives:
    // "./docs/a.txt" becomes "docs/a.txt".
    for (const fs::path& part : fs::path(*options.defaultPath)) {
      if (!part.empty() && part != ".") given /= part;
    }
    std::error_code ec;
    fs::path tested = given.is_absolute() ? given : fs::path(currentFolder) / given;
    // An existing folder is where the dialog starts, with no name filled in; `ec` keeps a failed
    // check from throwing, and it counts as not a folder.
    if (fs::is_directory(tested, ec)) {
      plan.folder = tested.string();
    } else if (given.has_filename()) {
      plan.proposedName = given.filename().string();
      if (!given.parent_path().empty()) plan.folder = given.parent_path().string();
    } else {
      plan.folder = given.string();
    }
  }
  for (const DialogFilter& f : options.filters) {
    platform::FileType type{f.name, {}};
    // "docx" becomes the pattern "*.docx".
    for (const std::string& ext : f.extensions) type.patterns.push_back("*." + ext);
    plan.fileTypes.push_back(std::move(type));
  }
  if (plan.fileTypes.empty()) {
    // "*" rather than "*.*": on this system a file name without a dot is an ordinary file.
    plan.fileTypes.push_back({kAllFilesLabel, {"*"}});
  } else if (!options.filters.front().extensions.empty()) {
    // The extension appended to a name typed without one; a first filter with no extensions leaves
    // it unset.
    plan.defaultExtension = options.filters.front().extensions.front();
  }
  return plan;
}

}  // namespace qarvo
