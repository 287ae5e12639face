// The whole way of a request from the web view to its answer, in one place and in this order:
// the method; the bridge's own fields and the key; the body guard's mark; the access policy; the
// service and its command; the bound on the body, whole or in pieces, and on all bodies held; the
// body itself; how deep its arguments nest; the command, answered at once or run on the workers.
// Each step is taken once, and the request is answered once.
#pragma once

#include <atomic>
#include <memory>

#include "bridge/body_pieces.h"
#include "bridge/dispatch_request.h"
#include "bridge/raw_request.h"
#include "bridge/worker_pool.h"

namespace qarvo {

struct BridgeHost {
  Bridge bridge;
  BodyPieces pieces;
  WorkerPool* pool = nullptr;
  std::atomic<bool> closing = false;  // once set, every request is released unanswered
};

void takeRequest(BridgeHost& host, RawRequest raw, ReplyTo reply);

}  // namespace qarvo
