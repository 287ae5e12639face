// Every text the services give the page or the user: the failures of their commands, the save
// dialog's own label, and what the message line says at start-up about a save that was cut short.
// Control flow never compares these texts; it carries the system's error number and builds the
// text here, at the end.
#pragma once

#include <string>
#include <system_error>

namespace qarvo {

// "No such file or directory (os error 2)": the system's description, as every failure names it.
std::string systemError(int code);
std::string systemError(const std::error_code& ec);

std::string openFailure(const std::string& path, int code);
std::string notRegularFailure(const std::string& path);
std::string writeFailure(const std::string& path, int code);
// The old contents could not be kept aside, so nothing was written; `code` says why.
std::string backupFailure(const std::string& path, const std::string& folder, int code);

inline constexpr const char* kPathNotUtf8 = "path is not a valid UTF-8";
inline constexpr const char* kUrlNotAPath = "URL is not a valid path";
inline constexpr const char* kPathHasNul = "path contains a NUL byte";
inline constexpr const char* kPathTraverses =
    "Unsafe PathBuf: cannot traverse directory, rewrite the path without the use of `../`";

// The write command's refusals, before a file is opened.
inline constexpr const char* kMissingFilePath = "missing file path";
inline constexpr const char* kUnexpectedBody = "unexpected invoke body";
// A content element that is an array or object, named by its kind; `typeName` as JSON names it.
std::string notByteKind(const std::string& typeName);
// A content element that is no number from 0 to 255; `shown` is the element as JSON.
std::string notByteValue(const std::string& shown);
std::string unknownBaseDirectory(const std::string& name);
std::string forbiddenPath(const std::string& path);
// What starts every refusal of the options header, whose trimmed text is `text`.
std::string optionsFailurePrefix(const std::string& text);
inline constexpr const char* kModeNotU32 = "mode must be an unsigned 32-bit integer";

// Options that are not a JSON object; `typeName` as JSON names it.
std::string notAnObject(const std::string& typeName);

// The save dialog's refusals of its options, and the file type it offers when given none.
std::string extensionNotPlain(const std::string& filterName, const std::string& extension);
inline constexpr const char* kDefaultPathHasNul = "defaultPath contains a NUL byte";
inline constexpr const char* kAllFilesLabel = "All Files";
// A chosen file the scope will not take as it stands.
std::string chosenPathNotPlain(const std::string& path);

// What became of a save that was cut short, as the message line tells it at the next start.
std::string restoredNotice(const std::string& path);
std::string goneNotice(const std::string& path, const std::string& keptAt);
std::string replacedNotice(const std::string& path, const std::string& keptAt);
std::string changedNotice(const std::string& path, const std::string& keptAt);
std::string damagedNotice(const std::string& keptAt);
std::string restoreFailedNotice(const std::string& path, int code, const std::string& keptAt);

}  // namespace qarvo
