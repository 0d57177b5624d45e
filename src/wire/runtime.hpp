#pragma once
// The async runtime: one pool for command bodies, another for their blocking steps. Tasks are detached;
// those still running when the process ends die with it.

#include <exception>
#include <functional>
#include <future>
#include <string>
#include <type_traits>

#include "error/error.hpp"

namespace tavlendo::wire {

class ThreadPool {
 public:
  // Starts threads on demand, up to `max_threads`; idle threads stay for the next task.
  ThreadPool(size_t max_threads, std::string name);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();
  void post(std::function<void()> task);

 private:
  struct Impl;
  Impl* impl_;
};

// The process-wide pools (never destroyed).
ThreadPool& async_pool();
ThreadPool& blocking_pool();

// Runs `task` on the async pool, detached.
void spawn(std::function<void()> task);

// Runs `f` on the blocking pool and waits for its result. An AppError thrown by `f` is rethrown as it
// is; any other failure becomes a General error with its description.
template <typename F>
auto run_blocking(F&& f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
  std::future<R> result = task->get_future();
  blocking_pool().post([task] { (*task)(); });
  try {
    return result.get();
  } catch (const error::AppError&) {
    throw;
  } catch (const std::exception& e) {
    throw error::AppError::general(e.what());
  } catch (...) {
    throw error::AppError::general("task panicked");
  }
}

}  // namespace tavlendo::wire
