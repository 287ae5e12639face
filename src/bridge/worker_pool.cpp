#include "bridge/worker_pool.h"

#include <pthread.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace qarvo {

struct WorkerPool::Impl {
  explicit Impl(unsigned threads) : pool(threads) {}
  asio::thread_pool pool;
};

namespace {

// Threads take their creator's name; the workers should not pass for the main thread in a report.
std::unique_ptr<WorkerPool::Impl> startNamed(unsigned threads) {
  char creator[16] = {};
  pthread_getname_np(pthread_self(), creator, sizeof creator);
  pthread_setname_np(pthread_self(), "worker");
  auto impl = std::make_unique<WorkerPool::Impl>(threads ? threads : 1);
  pthread_setname_np(pthread_self(), creator);
  return impl;
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads) : impl_(startNamed(threads)) {}

WorkerPool::~WorkerPool() { join(); }

void WorkerPool::post(std::function<void()> task) { asio::post(impl_->pool, std::move(task)); }

void WorkerPool::join() { impl_->pool.join(); }

}  // namespace qarvo
