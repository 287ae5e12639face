#include "services/writes_in_flight.h"

#include <condition_variable>
#include <mutex>

namespace qarvo {

namespace {

std::mutex lock;
std::condition_variable idle;
int running = 0;

}  // namespace

WriteTicket acceptWrite() {
  {
    std::lock_guard guard(lock);
    ++running;
  }
  return WriteTicket(static_cast<void*>(nullptr), [](void*) {
    std::lock_guard guard(lock);
    if (--running == 0) idle.notify_all();
  });
}

void waitForWritesInFlight() {
  std::unique_lock held(lock);
  idle.wait(held, [] { return running == 0; });
}

}  // namespace qarvo
