#include "support/RemoveOnSignal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

namespace cli {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler: only fixed buffers and lock-free atomics. A place is
// claimed (free to writing), filled, then armed; the handler removes only
// armed paths, so it never reads one being written. The states lie
// together, apart from the paths: claiming a place reads few pages.
enum TSlotState : int { slotFree, slotWriting, slotArmed };
std::atomic<int> g_states[kMaxRemovedOnSignal];
char g_paths[kMaxRemovedOnSignal][PATH_MAX];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");

sigset_t& Mask(unsigned char* saved) { return *std::launder(reinterpret_cast<sigset_t*>(saved)); }

void RemoveAndEnd(int sig) {
  for (std::size_t k = 0; k < kMaxRemovedOnSignal; ++k) {
    if (g_states[k].load() == slotArmed) unlink(g_paths[k]);
  }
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

std::size_t ClaimSlot() {
  for (std::size_t k = 0; k < kMaxRemovedOnSignal; ++k) {
    int expected = slotFree;
    if (g_states[k].compare_exchange_strong(expected, slotWriting)) return k;
  }
  throw std::length_error("too many files to remove on a signal");
}

}  // namespace

TRemoveOnSignal::TRemoveOnSignal(const std::string& path) {
  InstallOnce();
  if (path.size() >= PATH_MAX) throw std::length_error("path too long");
  slot_ = ClaimSlot();
  std::memcpy(g_paths[slot_], path.c_str(), path.size() + 1);
  g_states[slot_].store(slotArmed);
}

TRemoveOnSignal::~TRemoveOnSignal() { g_states[slot_].store(slotFree); }

TBlockedEndSignals::TBlockedEndSignals() {
  const sigset_t set = EndSignalSet();
  static_assert(sizeof saved_ >= sizeof(sigset_t) && alignof(sigset_t) <= 8, "saved_ holds a sigset_t");
  new (saved_) sigset_t;
  pthread_sigmask(SIG_BLOCK, &set, &Mask(saved_));
}

TBlockedEndSignals::~TBlockedEndSignals() {
  pthread_sigmask(SIG_SETMASK, &Mask(saved_), nullptr);
}

}  // namespace cli
