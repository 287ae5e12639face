#include "bridge/worker_pool.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace qarvo {

struct WorkerPool::Impl {
  explicit Impl(unsigned threads) : pool(threads) {}
  asio::thread_pool pool;
};

WorkerPool::WorkerPool(unsigned threads) : impl_(std::make_unique<Impl>(threads ? threads : 1)) {}

WorkerPool::~WorkerPool() { join(); }

void WorkerPool::post(std::function<void()> task) { asio::post(impl_->pool, std::move(task)); }

void WorkerPool::join() { impl_->pool.join(); }

}  // namespace qarvo
