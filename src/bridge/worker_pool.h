// The asynchronous run time's workers: every asset request and every host command runs here, so the
// main thread only receives requests and hands answers back.
#pragma once

#include <functional>
#include <memory>

namespace qarvo {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task);
  // A task that waits for the user: a thread of its own, so that it holds no worker meanwhile.
  void postWaiting(std::function<void()> task);
  // Waits for the tasks already posted (also those waiting for the user), then stops the threads.
  void join();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qarvo
