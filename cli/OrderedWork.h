// Jobs run on a few threads while their results are taken in order. A thread
// runs ahead of the taker by at most `ahead` results, so finished results wait
// in bounded memory and the memory of each taken result serves the next ones.
// Invariant: job k runs on thread k % threads after job k - threads, and only
// while fewer than `ahead` of that thread's results are waiting untaken.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "RemoveOnSignal.h"

namespace cli {

template <class Result>
class TOrderedWork {
 public:
  TOrderedWork(std::vector<std::function<Result()>> jobs, unsigned threads, std::ptrdiff_t ahead) {
    for (auto& job : jobs) {
      tasks_.emplace_back(std::move(job));
      results_.push_back(tasks_.back().get_future());
    }
    for (unsigned t = 0; t < threads; ++t) room_.push_back(std::make_unique<std::counting_semaphore<>>(ahead));
    for (unsigned t = 0; t < threads; ++t) threads_.push_back(StartWithoutEndSignals([this, t] { Run(t); }));
  }
  // Jobs not yet started are dropped (the taker stopped early: a failure).
  ~TOrderedWork() {
    stop_ = true;
    for (auto& room : room_) room->release();
    for (std::thread& thread : threads_) thread.join();
  }
  TOrderedWork(const TOrderedWork&) = delete;
  TOrderedWork& operator=(const TOrderedWork&) = delete;

  std::size_t Count() const { return results_.size(); }
  // The result of job k, taken for k = 0, 1, 2, ... in turn; waits for it and
  // passes on the job's failure.
  Result Take(std::size_t k) {
    Result result = results_[k].get();
    room_[k % room_.size()]->release();
    return result;
  }

 private:
  void Run(unsigned thread) {
    for (std::size_t k = thread; k < tasks_.size(); k += room_.size()) {
      room_[thread]->acquire();
      if (stop_) return;
      tasks_[k]();  // a failure is kept in the job's result
    }
  }

  std::vector<std::packaged_task<Result()>> tasks_;
  std::vector<std::future<Result>> results_;
  std::vector<std::unique_ptr<std::counting_semaphore<>>> room_;  // one per thread
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;  // last: started once the rest is in place
};

}  // namespace cli
