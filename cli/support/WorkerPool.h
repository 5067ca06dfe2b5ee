// Jobs run on a few threads while their results are taken in the order the
// jobs came; jobs may be added while earlier results are taken. The caller
// bounds the memory by taking the oldest result once enough are waiting.
// Threads the system refuses are done without; with none at all, each job
// runs on the taker's thread when its result is taken.
// Invariant: results_ holds the futures of every job added and not yet
// taken, oldest first; queue_ holds the jobs no thread has started, oldest
// first, so with no threads its front is the oldest result's job; once
// closed_, no job is added.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "support/Threads.h"

namespace cli {

template <class Result>
class TOrderedPool {
 public:
  explicit TOrderedPool(unsigned threads) {
    for (unsigned t = 0; t < threads; ++t) {
      std::optional<std::thread> thread = TryStartThread([this] { Run(); });
      if (!thread) break;
      threads_.push_back(std::move(*thread));
    }
  }
  // Jobs not yet started are dropped (the taker stopped early: a failure);
  // running ones finish first.
  ~TOrderedPool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    added_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  TOrderedPool(const TOrderedPool&) = delete;
  TOrderedPool& operator=(const TOrderedPool&) = delete;

  // The threads that started.
  std::size_t Threads() const { return threads_.size(); }

  void Add(std::function<Result()> job) {
    std::packaged_task<Result()> task(std::move(job));
    results_.push_back(task.get_future());
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(task));
    }
    added_.notify_one();
  }
  std::size_t Waiting() const { return results_.size(); }
  // No more jobs come: each thread ends once none is left, while the taker
  // still works, instead of waiting to be woken when the pool goes.
  void Close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    added_.notify_all();
  }
  // The oldest job's result (Waiting() > 0): waits for it and passes on the
  // job's failure.
  Result TakeOldest() {
    if (threads_.empty()) RunOldest();
    std::future<Result> oldest = std::move(results_.front());
    results_.pop_front();
    return oldest.get();
  }

 private:
  void RunOldest() {
    std::packaged_task<Result()> task = std::move(queue_.front());
    queue_.pop_front();
    task();
  }

  void Run() {
    for (;;) {
      std::packaged_task<Result()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        added_.wait(lock, [this] { return stop_ || closed_ || !queue_.empty(); });
        if (stop_ || queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();  // a failure is kept in the job's result
    }
  }

  std::deque<std::future<Result>> results_;  // the taker's thread only
  std::mutex mutex_;
  std::condition_variable added_;
  std::deque<std::packaged_task<Result()>> queue_;
  bool stop_ = false;
  bool closed_ = false;
  std::vector<std::thread> threads_;  // last: started once the rest is in place
};

}  // namespace cli
