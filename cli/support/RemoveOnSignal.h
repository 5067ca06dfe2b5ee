// Removes files when SIGINT, SIGTERM or SIGHUP ends the process (on
// Windows: Ctrl+C, Ctrl+Break or the console closing): the temporary files
// of -i must not outlive an interrupted run.
#pragma once

#include <cstddef>
#include <string>

namespace cli {

// How many files may be registered at once: the handler reads fixed storage.
constexpr std::size_t kMaxRemovedOnSignal = 256;

// Invariant: while the object lives, its path is one of those the signal
// handler removes. The signal then ends the process as it would have
// without the handler (signals the caller ignores stay ignored).
class TRemoveOnSignal {
 public:
  // Throws std::length_error when the path is too long or every place is taken.
  explicit TRemoveOnSignal(const std::string& path);
  ~TRemoveOnSignal();
  TRemoveOnSignal(const TRemoveOnSignal&) = delete;
  TRemoveOnSignal& operator=(const TRemoveOnSignal&) = delete;

 private:
  std::size_t slot_;
};

// Keeps SIGINT, SIGTERM and SIGHUP from this thread while it lives, so that
// creating or renaming a registered file is one step for the handler. On
// Windows the handler runs on a thread of its own and waits for the object
// to go instead.
class TBlockedEndSignals {
 public:
  TBlockedEndSignals();
  ~TBlockedEndSignals();
  TBlockedEndSignals(const TBlockedEndSignals&) = delete;
  TBlockedEndSignals& operator=(const TBlockedEndSignals&) = delete;

 private:
  // The thread's mask before, a sigset_t (RemoveOnSignal.cpp checks the
  // size), kept here so that the header needs no POSIX one.
  alignas(8) unsigned char saved_[128];
};

}  // namespace cli
