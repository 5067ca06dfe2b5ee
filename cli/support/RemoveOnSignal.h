// Removes a file when SIGINT, SIGTERM or SIGHUP ends the process: the
// temporary file of -i must not outlive an interrupted run.
#pragma once

#include <signal.h>

#include <string>

namespace cli {

// Invariant: while the object lives, its path is the one the signal handler
// removes; one object at a time. The signal then ends the process as it
// would have without the handler (signals the caller ignores stay ignored).
class TRemoveOnSignal {
 public:
  explicit TRemoveOnSignal(const std::string& path);
  ~TRemoveOnSignal();
  TRemoveOnSignal(const TRemoveOnSignal&) = delete;
  TRemoveOnSignal& operator=(const TRemoveOnSignal&) = delete;
};

// Keeps SIGINT, SIGTERM and SIGHUP from this thread while it lives, so that
// creating or renaming a registered file is one step for the handler.
class TBlockedEndSignals {
 public:
  TBlockedEndSignals();
  ~TBlockedEndSignals();
  TBlockedEndSignals(const TBlockedEndSignals&) = delete;
  TBlockedEndSignals& operator=(const TBlockedEndSignals&) = delete;

 private:
  sigset_t saved_;  // the thread's mask before
};

}  // namespace cli
