/*
 * Builds the refusal and failure texts that need a number, a name or a system error put into them.
 */
#include "bridge/bridge_messages.h"

#include <cstring>

namespace qarvo {

std::string bodyTooLarge(std::size_t limit) {
  return "request body is larger than " + std::to_string(limit) + " bytes";
}

std::string pieceSizeRefused(std::size_t maxPieceBytes) {
  return "a request body piece must hold 1 to " + std::to_string(maxPieceBytes) + " bytes";
}

namespace {

// Words for each of the four spool steps; the return after the switch covers only a value outside
// them.
const char* stepWords(SpoolStep step) {
  switch (step) {
    case SpoolStep::Creating:
      return "no temporary file";
    case SpoolStep::Writing:
      return "writing";
    case SpoolStep::Reading:
      return "reading";
    case SpoolStep::Mapping:
      return "mapping";
  }
  return "";
}

}  // namespace

// spoolFailure(SpoolStep::Writing, ENOSPC) gives "the request body could not be held: writing: "
// followed by strerror's text for ENOSPC.
std::string spoolFailure(SpoolStep step, int code) {
  return std::string("the request body could not be held: ") + stepWords(step) + ": " +
         std::strerror(code);
}

std::string missingHeader(std::string_view field) {
  return "missing " + std::string(field) + " header";
}

std::string commandNotFound(const std::string& command) {
  return "Command " + command + " not found";
}

std::string serviceNotFound(const std::string& service) {
  return "plugin " + service + " not found";
}

// The command's name is set in backquotes, followed by the reason the arguments were refused.
std::string invalidArgs(const std::string& command, const std::string& why) {
  return "invalid args for command `" + command + "`: " + why;
}

}  // namespace qarvo
