// Syncs a growing file (fdatasync; FlushFileBuffers on Windows) on a thread
// of its own each time a stretch more was written, so that the sync before
// a rename finds only the tail left to wait for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace cli {

// What the system's files are open as: a descriptor, a handle on Windows.
#ifdef _WIN32
using TSyncedFile = void*;
#else
using TSyncedFile = int;
#endif

// Puts what was written to file on the disk: 0, or the C library's number
// for the failure (Descriptor.cpp; WindowsFile.cpp).
int SyncData(TSyncedFile file);

// Invariant: ready_ == handed_, the size last handed over; the thread runs
// from the first whole stretch (small files never start one) until Stop.
class TBackgroundSync {
 public:
  // file must stay open while the object lives.
  explicit TBackgroundSync(TSyncedFile file) : file_(file) {}
  // Stops after the sync under way and joins.
  ~TBackgroundSync();
  TBackgroundSync(const TBackgroundSync&) = delete;
  TBackgroundSync& operator=(const TBackgroundSync&) = delete;

  // The file now holds size bytes, written from the start in order.
  void Grown(std::int64_t size);
  // Stops after the sync under way and throws std::system_error if a sync
  // failed: the kernel reports a failed write-back once per descriptor, so
  // a later fsync would not see it.
  void Finish();

 private:
  void Stop();
  void Run();

  const TSyncedFile file_;
  std::int64_t handed_ = 0;  // main thread only
  bool refused_ = false;  // main thread only: the system gave no thread
  std::mutex mutex_;
  std::condition_variable wake_;
  std::int64_t ready_ = 0;  // guarded by mutex_
  bool stop_ = false;  // guarded by mutex_
  int error_ = 0;      // guarded by mutex_: errno of the first failure
  std::thread thread_;
};

}  // namespace cli
