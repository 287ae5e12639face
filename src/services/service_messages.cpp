/*
 * Builds every failure and notice text that the services hand to the page or to the message line,
 * from the path, the system's error number and fixed phrases. The exported builders compose a few
 * private pieces. The open and write failures share one framing with a slot for the reason. The
 * start-up notices share an opening about the cut-short save and a closing that names where the
 * copy is kept. Names supplied by the page are quoted as JSON before they go into a message.
 */
#include "services/service_messages.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace qarvo {

// Has the same shape as the error_code overload, but the description comes from strerror, for
// callers that carry a bare errno value.
std::string systemError(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// For std::error_code failures, message() supplies the description and value() the number that
// follows it.
std::string systemError(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

namespace {

// A page-supplied text inside a message: quoted, control characters escaped.
std::string quotedText(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string openFailureWith(const std::string& path, const std::string& reason) {
  return "failed to open file at path: " + path + " with error: " + reason;
}

std::string writeFailureWith(const std::string& path, const std::string& reason) {
  return "failed to write bytes to file at path: " + path + " with error: " + reason;
}

// A full disk, an exceeded quota and a file too large all count as no room; this changes only the
// wording of backupFailure.
bool noRoom(int code) { return code == ENOSPC || code == EDQUOT || code == EFBIG; }

std::string cutShort(const std::string& path) { return "A save of " + path + " was cut short"; }

std::string keptIn(const std::string& keptAt) {
  return "; its earlier contents are kept in " + keptAt + ".";
}

}  // namespace

std::string openFailure(const std::string& path, int code) {
  return openFailureWith(path, systemError(code));
}

std::string notRegularFailure(const std::string& path) {
  return openFailureWith(path, "not a regular file");
}

std::string writeFailure(const std::string& path, int code) {
  return writeFailureWith(path, systemError(code));
}

// Traced for ENOSPC: "failed to write bytes to file at path: P with error: no room to keep the old
// contents aside in F, so the file was left as it was: " followed by the system text.
std::string backupFailure(const std::string& path, const std::string& folder, int code) {
  const std::string what = noRoom(code) ? "no room to keep the old contents aside in "
                                        : "could not keep the old contents aside in ";
  return writeFailureWith(path,
                          what + folder + ", so the file was left as it was: " + systemError(code));
}

std::string notByteKind(const std::string& typeName) {
  return "invalid type: " + typeName + ", expected u8";
}

std::string notByteValue(const std::string& shown) {
  return "invalid value: " + shown + ", expected u8";
}

std::string unknownBaseDirectory(const std::string& name) {
  return "invalid write file options: unknown base directory " + name;
}

std::string forbiddenPath(const std::string& path) { return "forbidden path: " + path; }

std::string optionsFailurePrefix(const std::string& text) {
  return "invalid write file options " + text + ": ";
}

std::string notAnObject(const std::string& typeName) {
  return "type must be object, but is " + typeName;
}

// Both names come from the page's filter options, so both are quoted and escaped rather than
// pasted in raw.
std::string extensionNotPlain(const std::string& filterName, const std::string& extension) {
  return "filter " + quotedText(filterName) +
         " has an extension that is not a plain extension: " + quotedText(extension);
}

std::string chosenPathNotPlain(const std::string& path) {
  return "the chosen path is not an absolute path without \"..\": " + path;
}

std::string restoredNotice(const std::string& path) {
  return cutShort(path) + " when the program ended; its earlier contents were put back.";
}

std::string goneNotice(const std::string& path, const std::string& keptAt) {
  return cutShort(path) + " and the file is no longer there" + keptIn(keptAt);
}

std::string replacedNotice(const std::string& path, const std::string& keptAt) {
  return cutShort(path) + " and another file has taken its place" + keptIn(keptAt);
}

std::string changedNotice(const std::string& path, const std::string& keptAt) {
  return cutShort(path) + " and the file has been changed since" + keptIn(keptAt);
}

// A damaged record yields no path to name, so this notice gives only where the copy is.
std::string damagedNotice(const std::string& keptAt) {
  return "A save was cut short and its record is damaged; the earlier contents are kept in " +
         keptAt + ".";
}

// This is the only notice that promises a retry, because in the Failed case the record stays in
// place for the next start.
std::string restoreFailedNotice(const std::string& path, int code, const std::string& keptAt) {
  return cutShort(path) + " and its earlier contents could not be put back (" + systemError(code) +
         "); they are kept in " + keptAt + " and will be put back at the next start.";
}

}  // namespace qarvo
