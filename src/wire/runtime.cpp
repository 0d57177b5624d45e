/*
 * Runs posted tasks on detached worker threads. Posting and the workers share a queue and two
 * thread counters under one mutex; a task that throws is logged and its worker goes on with the
 * next.
 */
#include "wire/runtime.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

namespace tavlendo::wire {

struct ThreadPool::Impl {
  size_t max_threads;
  std::string name;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  size_t threads = 0;
  size_t idle = 0;
  bool stopping = false;

  void worker() {
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle;
      wake.wait(lock, [&] { return stopping || !queue.empty(); });
      --idle;
      // With the queue empty, the wait ends only through `stopping`, so tasks already queued are
      // still run first.
      if (queue.empty()) {  // stopping
        --threads;
        return;
      }
      auto task = std::move(queue.front());
      queue.pop_front();
      // Tasks run unlocked, so they may post further tasks themselves.
      lock.unlock();
      try {
        task();
      } catch (const std::exception& e) {
        spdlog::error("task on {} pool failed: {}", name, e.what());
      } catch (...) {
        spdlog::error("task on {} pool failed", name);
      }
      lock.lock();
    }
  }
};

ThreadPool::ThreadPool(size_t max_threads, std::string name) : impl_(new Impl) {
  impl_->max_threads = max_threads;
  impl_->name = std::move(name);
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  // Workers are detached: they end on their own once the queue is empty. The state is leaked on purpose
  // so that a worker still running never touches freed memory.
}

void ThreadPool::post(std::function<void()> task) {
  std::unique_lock lock(impl_->mutex);
  impl_->queue.push_back(std::move(task));
  // A notified worker counts as idle until it wakes, so idle workers are compared with the queue's
  // length: one idle worker and two queued tasks start another thread.
  if (impl_->idle < impl_->queue.size() && impl_->threads < impl_->max_threads) {
    ++impl_->threads;
    std::thread([impl = impl_] { impl->worker(); }).detach();
  }
  lock.unlock();
  impl_->wake.notify_one();
}

ThreadPool& async_pool() {
  static ThreadPool* pool = new ThreadPool(32, "async");
  return *pool;
}

ThreadPool& blocking_pool() {
  static ThreadPool* pool = new ThreadPool(64, "blocking");
  return *pool;
}

void spawn(std::function<void()> task) { async_pool().post(std::move(task)); }

}  // namespace tavlendo::wire
