// Taking in the body of a request of the ipc scheme, as the first look at its headers decided: a
// JSON body into memory (it is parsed there), a raw one straight to a spool file a block at a time,
// so that the program holds it once and outside its memory. Every block is granted under the bound
// on bodies held before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>

#include "lib/host_request.h"
#include "lib/request_intake.h"

namespace qarvo {

// The body's next bytes into `into`, at most `room`: how many came, 0 at its end, below 0 when the
// body cannot be read.
using BodyReader = std::function<long(std::uint8_t* into, std::size_t room)>;

// For a Read intake: the body, or the answer that refuses it (over the intake's limit, unreadable,
// no room under the bound on bodies held, no spool).
std::variant<RequestBody, HostAnswer> readBody(const BodyReader& read, const RequestIntake& intake,
                                               bool json);

}  // namespace qarvo
