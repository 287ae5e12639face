// How the shell wants a request of the ipc scheme taken in, decided from its address and headers
// alone, before one byte of its body is read: the platform layer reads what it is told and no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "lib/host_request.h"

namespace qarvo {

struct RequestIntake {
  enum class Kind {
    Drop,      // released unanswered: a request without the bridge's key
    Answer,    // `answer` now, the body unread
    Read,      // the body into a buffer of its own, at most `limit` bytes, then the handler
    ReadInto,  // the body straight into `into`: exactly `limit` bytes, then `filled`'s answer
  } kind = Kind::Drop;
  HostAnswer answer;  // Answer; for Read and ReadInto, the answer to a body over `limit`
  std::size_t limit = 0;
  std::uint8_t* into = nullptr;
  // ReadInto: told whether exactly `limit` bytes came; its answer is the request's.
  std::function<HostAnswer(bool whole)> filled;
  // Read: asked before each block of the body is taken in, for room under the bound on bodies
  // held; when it answers false the body is refused with `busy`. What it granted is in `hold`,
  // which goes with the request to its command.
  std::function<bool(std::size_t bytes)> reserve;
  std::shared_ptr<const void> hold;
  HostAnswer busy;
};

}  // namespace qarvo
