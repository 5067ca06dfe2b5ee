#include "support/RemoveOnSignal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace cli {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler: only a fixed buffer and an atomic flag.
char g_path[PATH_MAX];
std::atomic<bool> g_armed{false};

void RemoveAndEnd(int sig) {
  if (g_armed.load()) unlink(g_path);
  // SA_RESETHAND restored the default action; the signal, blocked while
  // this handler runs, ends the process when it returns.
  raise(sig);
}

sigset_t EndSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  return set;
}

void InstallOnce() {
  static const bool installed = [] {
    for (int sig : kEndSignals) {
      struct sigaction old {};
      sigaction(sig, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;  // nohup and the like keep theirs
      struct sigaction action {};
      action.sa_handler = RemoveAndEnd;
      action.sa_mask = EndSignalSet();
      action.sa_flags = SA_RESETHAND;
      sigaction(sig, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

TRemoveOnSignal::TRemoveOnSignal(const std::string& path) {
  InstallOnce();
  if (path.size() >= sizeof g_path) throw std::length_error("path too long");
  if (g_armed.load()) throw std::logic_error("one file at a time is removed on a signal");
  std::memcpy(g_path, path.c_str(), path.size() + 1);
  g_armed.store(true);
}

TRemoveOnSignal::~TRemoveOnSignal() { g_armed.store(false); }

TBlockedEndSignals::TBlockedEndSignals() {
  const sigset_t set = EndSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

TBlockedEndSignals::~TBlockedEndSignals() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace cli
