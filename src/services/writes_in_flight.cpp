#include "services/writes_in_flight.h"

#include <condition_variable>
#include <mutex>

namespace qarvo {

namespace {

// Never destroyed: the last write's worker may still be leaving the lock while the main thread,
// woken by it, ends the process.
struct InFlight {
  std::mutex lock;
  std::condition_variable idle;
  int running = 0;
};

InFlight& inFlight() {
  static auto* state = new InFlight();
  return *state;
}

}  // namespace

WriteTicket acceptWrite() {
  InFlight& s = inFlight();
  {
    std::lock_guard guard(s.lock);
    ++s.running;
  }
  return WriteTicket(static_cast<void*>(nullptr), [&s](void*) {
    std::lock_guard guard(s.lock);
    if (--s.running == 0) s.idle.notify_all();
  });
}

void waitForWritesInFlight() {
  InFlight& s = inFlight();
  std::unique_lock held(s.lock);
  s.idle.wait(held, [&s] { return s.running == 0; });
}

}  // namespace qarvo
