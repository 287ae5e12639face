/*
 * Runs ordinary tasks on an asio thread pool and gives each task that waits for the user a thread
 * of its own, kept in a list under a lock. A waiting thread records its id in `ended` once its
 * task is done; the next postWaiting joins and drops those threads, and join() first waits for the
 * pool and then joins every waiting thread still listed.
 */
#include "bridge/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <list>
#include <mutex>
#include <thread>

namespace qarvo {

struct WorkerPool::Impl {
  explicit Impl(unsigned threads) : pool(threads) {}
  asio::thread_pool pool;
  std::mutex waitingLock;
  std::list<std::thread> waiting;  // ended ones are joined as new ones start, the rest by join()
  std::list<std::thread::id> ended;
};

namespace {

// Threads take their creator's name; the workers should not pass for the main thread in a report.
std::unique_ptr<WorkerPool::Impl> startNamed(unsigned threads) {
  // Sixteen bytes is the size Linux allows for a thread name, terminator included.
  char creator[16] = {};
  pthread_getname_np(pthread_self(), creator, sizeof creator);
  pthread_setname_np(pthread_self(), "worker");
  // A count of 0 still gets one worker.
  auto impl = std::make_unique<WorkerPool::Impl>(threads ? threads : 1);
  // The pool's threads were started under "worker", so the caller's own name is put back.
  pthread_setname_np(pthread_self(), creator);
  return impl;
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads) : impl_(startNamed(threads)) {}

WorkerPool::~WorkerPool() { join(); }

void WorkerPool::post(std::function<void()> task) { asio::post(impl_->pool, std::move(task)); }

void WorkerPool::postWaiting(std::function<void()> task) {
  Impl& impl = *impl_;
  std::lock_guard guard(impl.waitingLock);
  for (auto it = impl.waiting.begin(); it != impl.waiting.end();) {
    // Only ids in `ended` belong to threads past their task, so this join waits only for their
    // last few steps.
    if (std::find(impl.ended.begin(), impl.ended.end(), it->get_id()) != impl.ended.end()) {
      impl.ended.remove(it->get_id());
      it->join();
      it = impl.waiting.erase(it);
    } else {
      ++it;
    }
  }
  // The thread holds `impl` by reference, which stays valid because join(), run by the destructor,
  // joins every listed thread.
  impl.waiting.emplace_back([&impl, task = std::move(task)]() mutable {
    pthread_setname_np(pthread_self(), "user-wait");
    task();
    // The task's captures are freed before the thread counts as ended.
    task = nullptr;
    std::lock_guard done(impl.waitingLock);
    impl.ended.push_back(std::this_thread::get_id());
  });
}

void WorkerPool::join() {
  impl_->pool.join();
  std::list<std::thread> waiting;
  {
    std::lock_guard guard(impl_->waitingLock);
    // The threads are joined outside the lock, because a finishing thread takes that lock to
    // record itself and would block forever.
    waiting.swap(impl_->waiting);
    impl_->ended.clear();
  }
  for (std::thread& t : waiting) t.join();
}

}  // namespace qarvo
