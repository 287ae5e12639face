// The first look at a request of the ipc scheme, before its body is read: the bridge's fields, the
// key, the body guard's mark and the command are checked on the headers alone, and the body is
// bounded by what it is (a JSON argument object, raw bytes, one piece of a larger body, or none
// where the body came in pieces).
#pragma once

#include <optional>

#include "bridge/body_pieces.h"
#include "bridge/dispatch_request.h"
#include "lib/request_intake.h"

namespace qarvo {

// `screened`, when given, receives what the screening of the headers found, so that the command is
// run without screening the request again.
RequestIntake admitRequest(const Bridge& bridge, BodyPieces& pieces, const HostRequest& request,
                           Screening* screened = nullptr);

// For the command's own request of a body sent in pieces: puts the joined body in place. The
// answer is the failure when a piece is missing; nullopt when the request goes on to its command
// (also when it names no body in pieces).
std::optional<HostAnswer> attachPieces(BodyPieces& pieces, HostRequest& request);

}  // namespace qarvo
