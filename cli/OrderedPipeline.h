// Jobs handed in one at a time, while the input that makes them is still
// being read, run on a few threads; their results are taken in the order the
// jobs came. The caller bounds the memory by taking the oldest result once
// enough are waiting.
// Invariant: results_ holds the futures of every job added and not yet
// taken, oldest first; queue_ holds the jobs no thread has started, oldest
// first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "RemoveOnSignal.h"

namespace cli {

template <class Result>
class TOrderedPipeline {
 public:
  explicit TOrderedPipeline(unsigned threads) {
    for (unsigned t = 0; t < threads; ++t) threads_.push_back(StartWithoutEndSignals([this] { Run(); }));
  }
  // Jobs not yet started are dropped (the taker stopped early: a failure);
  // running ones finish first.
  ~TOrderedPipeline() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    added_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  TOrderedPipeline(const TOrderedPipeline&) = delete;
  TOrderedPipeline& operator=(const TOrderedPipeline&) = delete;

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
  // The oldest job's result (Waiting() > 0): waits for it and passes on the
  // job's failure.
  Result TakeOldest() {
    std::future<Result> oldest = std::move(results_.front());
    results_.pop_front();
    return oldest.get();
  }

 private:
  void Run() {
    for (;;) {
      std::packaged_task<Result()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        added_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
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
  std::vector<std::thread> threads_;  // last: started once the rest is in place
};

}  // namespace cli
