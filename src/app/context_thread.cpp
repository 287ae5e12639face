/*
 * Runs a body on a freshly created thread with a fixed stack size, waits for it, and ends the
 * process with code 101 if the body threw. The thread's entry reports the failure itself and marks
 * it in the Job that lives on the caller's stack, which stays valid because the caller joins
 * before returning.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/panic.h"

namespace qarvo {

namespace {

constexpr const char* kThreadName = "generated context creation";

struct Job {
  const std::function<void()>* body;
  bool panicked = false;
};

void* threadMain(void* data) {
  auto* job = static_cast<Job*>(data);
  pthread_setname_np(pthread_self(), "ctx-creation");
  try {
    (*job->body)();
  } catch (const std::exception& e) {
    reportPanic(kThreadName, e);
    job->panicked = true;
  } catch (...) {
    reportPanic(kThreadName, std::runtime_error("an unknown failure"));
    job->panicked = true;
  }
  return nullptr;
}

}  // namespace

void runOnContextThread(const std::function<void()>& body) {
  Job job{&body};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread;
  int code = pthread_create(&thread, &attr, threadMain, &job);
  pthread_attr_destroy(&attr);
  if (code != 0) {
    panic("unable to create thread with 8MiB stack: " + std::string(std::strerror(code)) +
          " (os error " + std::to_string(code) + ")");
  }
  pthread_join(thread, nullptr);
  if (job.panicked) {
    std::fputs("the generated context panicked while it was being created\n", stderr);
    std::fflush(stderr);
    // _Exit skips destructors and atexit handlers, so the report must already be flushed, as it is
    // above.
    std::_Exit(101);
  }
}

}  // namespace qarvo
