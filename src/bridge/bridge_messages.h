// Every text the bridge answers the page with when it refuses or cannot take a request, and the
// one it ends the program with when it cannot make its key. Control flow never compares these
// texts; it decides first and builds the text here, at the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qarvo {

// The answer to a body that would pass the bound on every body held at one time.
inline constexpr std::string_view kTooManyBodies =
    "too many request bodies are being received at once";
// The answer to a body over `limit` bytes, wherever it comes.
std::string bodyTooLarge(std::size_t limit);

inline constexpr const char* kUnguardedRequest =
    "the host takes no request that its frame's body guard has not let through";

// A body sent in pieces: headers that do not make sense, and pieces that do not fit their body.
inline constexpr const char* kBadPieces = "invalid request body pieces";
inline constexpr const char* kPieceShort = "a request body piece is not as long as it says";
inline constexpr const char* kPieceOutside = "a request body piece lies outside its body";
inline constexpr const char* kPieceOtherTotal = "a request body piece names another total length";
inline constexpr const char* kPiecesOverlap = "request body pieces overlap";
inline constexpr const char* kMissingPiece = "a piece of the request body never arrived";
std::string pieceSizeRefused(std::size_t maxPieceBytes);

// What the spool of a large body was doing when the system refused; `code` says why.
enum class SpoolStep { Creating, Writing, Reading, Mapping };
std::string spoolFailure(SpoolStep step, int code);

// A request the bridge cannot route to a command.
std::string missingHeader(std::string_view field);
std::string commandNotFound(const std::string& command);
std::string serviceNotFound(const std::string& service);
std::string invalidArgs(const std::string& command, const std::string& why);

inline constexpr const char* kRandomSourceFailed = "the system's random source failed";

}  // namespace qarvo
