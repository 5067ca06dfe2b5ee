// Syncs a growing file (fdatasync) on a thread of its own each time a
// stretch more was written, so that the fsync before a rename finds only the
// tail left to wait for.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace cli {

// Invariant: ready_ == handed_, the size last handed over; the thread runs
// from the first whole stretch (small files never start one) until Stop.
class TBackgroundSync {
 public:
  // fd must stay open while the object lives.
  explicit TBackgroundSync(int fd) : fd_(fd) {}
  // Stops after the sync under way and joins.
  ~TBackgroundSync();
  TBackgroundSync(const TBackgroundSync&) = delete;
  TBackgroundSync& operator=(const TBackgroundSync&) = delete;

  // The file now holds size bytes, written from the start in order.
  void Grown(off_t size);
  // Stops after the sync under way and throws std::system_error if a sync
  // failed: the kernel reports a failed write-back once per descriptor, so
  // a later fsync would not see it.
  void Finish();

 private:
  void Stop();
  void Run();

  const int fd_;
  off_t handed_ = 0;     // main thread only
  bool refused_ = false;  // main thread only: the system gave no thread
  std::mutex mutex_;
  std::condition_variable wake_;
  off_t ready_ = 0;    // guarded by mutex_
  bool stop_ = false;  // guarded by mutex_
  int error_ = 0;      // guarded by mutex_: errno of the first failure
  std::thread thread_;
};

}  // namespace cli
