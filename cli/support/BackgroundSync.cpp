#include "support/BackgroundSync.h"

#include <cerrno>
#include <system_error>

#include "support/Threads.h"

namespace cli {
namespace {

// Whenever this much more was written, the thread syncs what there is. Each
// sync also empties the disk's own cache, which a range write-back leaves
// full for the final fsync to wait on.
constexpr std::int64_t kStretch = std::int64_t{4} << 20;

// Failures that say the descriptor cannot be synced at all, before anything
// was written or waited for: the final fsync then does it all, or fails.
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ESPIPE || error == EOPNOTSUPP; }

}  // namespace

TBackgroundSync::~TBackgroundSync() { Stop(); }

void TBackgroundSync::Grown(std::int64_t size) {
  if (size - handed_ < kStretch) return;
  handed_ = size;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ready_ = handed_;
  }
  if (thread_.joinable()) {
    wake_.notify_one();
    return;
  }
  // Without a thread the final fsync does all the waiting.
  if (refused_) return;
  std::optional<std::thread> thread = TryStartThread([this] { Run(); });
  refused_ = !thread;
  if (thread) thread_ = std::move(*thread);
}

void TBackgroundSync::Finish() {
  Stop();
  const std::lock_guard<std::mutex> lock(mutex_);
  if (error_ != 0) throw std::system_error(error_, std::generic_category(), "cannot write");
}

void TBackgroundSync::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TBackgroundSync::Run() {
  std::int64_t synced = 0;
  for (;;) {
    std::int64_t end = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || ready_ > synced; });
      if (stop_) return;
      end = ready_;
    }
    if (const int error = SyncData(file_); error != 0) {
      if (error == EINTR) continue;
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!Unsupported(error)) error_ = error;
      return;
    }
    synced = end;
  }
}

}  // namespace cli
