// The main thread's event loop and the way other threads reach it.
#include <memory>

#include "platform/gtk_shared.h"
#include "platform/platform.h"

namespace qarvo::platform {

namespace {

std::exception_ptr pendingPanic;
int exitCode = 0;
bool running = false;

gboolean runPosted(gpointer data) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  guarded([&] { (*task)(); });
  return G_SOURCE_REMOVE;
}

}  // namespace

void keepPanic(std::exception_ptr panic) {
  if (!pendingPanic) pendingPanic = panic;
  endLoop(101);
}

void endLoop(int code) {
  exitCode = code;
  if (running) gtk_main_quit();
}

void postToMainThread(std::function<void()> task) {
  // Always queued, never run on the spot: the caller may be the main thread itself, before the
  // loop runs or in the middle of a handler.
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, boxed, nullptr);
}

int runEventLoop(std::function<void()> onReady) {
  postToMainThread(std::move(onReady));
  running = true;
  gtk_main();
  running = false;
  if (pendingPanic) std::rethrow_exception(std::exchange(pendingPanic, nullptr));
  return exitCode;
}

}  // namespace qarvo::platform
