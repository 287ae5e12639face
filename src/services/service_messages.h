// Every text the file write gives the page or the user: the failures of a write command and what
// the message line says at start-up about a save that was cut short. Control flow never compares
// these texts; it carries the system's error number and builds the text here, at the end.
#pragma once

#include <string>

namespace qarvo {

// "No such file or directory (os error 2)": the system's description, as every failure names it.
std::string systemError(int code);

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

// What became of a save that was cut short, as the message line tells it at the next start.
std::string restoredNotice(const std::string& path);
std::string goneNotice(const std::string& path, const std::string& keptAt);
std::string replacedNotice(const std::string& path, const std::string& keptAt);
std::string changedNotice(const std::string& path, const std::string& keptAt);
std::string damagedNotice(const std::string& keptAt);
std::string restoreFailedNotice(const std::string& path, int code, const std::string& keptAt);

}  // namespace qarvo
