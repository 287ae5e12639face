// The checks every host command passes on the main thread, in order: the bridge's own fields, the
// key, the access policy, the service and its command, how deep the arguments nest, the command's
// arguments. What comes out is either no answer at all, an answer now, or a task for the worker
// pool.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lib/host_request.h"
#include "lib/service.h"
#include "lib/service_store.h"

namespace qarvo {

// nullopt when the command is allowed for this caller, otherwise the refusal text.
using CommandCheck = std::function<std::optional<std::string>(const HostRequest&)>;

struct Bridge {
  std::string key;
  CommandCheck check;
  const ServiceStore* store = nullptr;
  // What the body guard of every frame adds to the requests it lets through to the ipc scheme.
  std::string guardToken;
};

struct Dispatch {
  enum class Kind { Drop, Answer, Run } kind = Kind::Drop;
  HostAnswer answer;
  CommandTask task;
  bool waitsForUser = false;  // Run: the task is kept off the worker pool
};

// The checks that need nothing but the address and headers, up to finding the command's handler:
// a Run result carries the handler and the command's name.
struct Screening {
  Dispatch::Kind kind = Dispatch::Kind::Drop;
  HostAnswer answer;
  const CommandHandler* handler = nullptr;
  std::string commandName;
};
Screening screenRequest(const Bridge& bridge, const HostRequest& request);

// The rest of the checks for a request whose screening found its command (a Run screening): how
// deep its arguments nest, then the command's own handler. Takes the request by value so that a
// command can keep its body (a whole file to be written) without copying it.
Dispatch runScreened(const Screening& screened, HostRequest request);

// Screening and the rest together, for a request whose body is in place.
Dispatch dispatchRequest(const Bridge& bridge, HostRequest request);

}  // namespace qarvo
