// The main thread's event loop and the way other threads reach it.
#include <memory>
#include <thread>

#include "platform/gtk_shared.h"
#include "platform/platform.h"

namespace qarvo::platform {

namespace {

std::exception_ptr pendingPanic;
int exitCode = 0;
GMainLoop* loop = nullptr;  // while running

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
  if (loop) g_main_loop_quit(loop);
}

void postToMainThread(std::function<void()> task) {
  // Always queued, never run on the spot: the caller may be the main thread itself, before the
  // loop runs or in the middle of a handler.
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, boxed, nullptr);
}

int runEventLoop(std::function<void()> onReady) {
  postToMainThread(std::move(onReady));
  // A plain main loop rather than the toolkit's: its end would rewrite the desktop's list of recent
  // files (see window_runtime.cpp). Its other work at the end is done here: the text last copied
  // is handed to a clipboard manager, when there is one, so it outlives the window.
  loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  g_main_loop_unref(std::exchange(loop, nullptr));
  gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (pendingPanic) std::rethrow_exception(std::exchange(pendingPanic, nullptr));
  return exitCode;
}

void runServingMainThread(const std::function<void()>& work) {
  GMainLoop* serving = g_main_loop_new(nullptr, FALSE);
  std::thread worker([&work, serving] {
    work();
    // Queued like every posted task, so it runs only once the loop below is running.
    postToMainThread([serving] { g_main_loop_quit(serving); });
  });
  g_main_loop_run(serving);
  worker.join();
  g_main_loop_unref(serving);
  if (pendingPanic) std::rethrow_exception(std::exchange(pendingPanic, nullptr));
}

}  // namespace qarvo::platform
