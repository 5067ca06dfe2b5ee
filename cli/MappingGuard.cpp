#include "MappingGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace cli {
namespace {

// A fixed table, so that the handler reads only atomics.
struct TGuardedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};

constexpr std::size_t kSlots = 16;
TGuardedRange g_ranges[kSlots];
std::uintptr_t g_pageSize = 4096;

// Zeros over the whole range: its file changed, nothing more read from it
// counts, and one signal is enough however the readers walk it.
bool ReplaceWithZeros(std::uintptr_t address) {
  for (TGuardedRange& range : g_ranges) {
    const std::uintptr_t begin = range.begin.load(), end = range.end.load();
    if (begin == 0 || address < begin || address >= end) continue;
    const std::uintptr_t first = begin & ~(g_pageSize - 1);
    const std::uintptr_t last = (end + g_pageSize - 1) & ~(g_pageSize - 1);
    void* zeros = mmap(reinterpret_cast<void*>(first), last - first, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) return false;
    range.faulted.store(true);
    return true;
  }
  return false;
}

void OnBusError(int sig, siginfo_t* info, void*) {
  if (ReplaceWithZeros(reinterpret_cast<std::uintptr_t>(info->si_addr))) return;
  // Not a guarded mapping: the fault repeats and takes its usual course.
  signal(sig, SIG_DFL);
}

void InstallOnce() {
  static const bool installed = [] {
    g_pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &action, nullptr);
    return true;
  }();
  (void)installed;
}

}  // namespace

TMappingGuard::TMappingGuard(const char* data, std::size_t size) {
  InstallOnce();
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  for (slot_ = 0; slot_ < kSlots; ++slot_) {
    std::uintptr_t free = 0;
    TGuardedRange& range = g_ranges[slot_];
    if (!range.begin.compare_exchange_strong(free, begin)) continue;
    range.faulted.store(false);
    range.end.store(begin + size);
    return;
  }
  throw std::length_error("too many guarded mappings");
}

TMappingGuard::~TMappingGuard() {
  g_ranges[slot_].end.store(0);
  g_ranges[slot_].begin.store(0);
}

bool TMappingGuard::Faulted() const { return g_ranges[slot_].faulted.load(); }

}  // namespace cli
