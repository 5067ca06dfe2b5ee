#include "support/AddressSpace.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// What a thread reserves by default: its stack and a malloc arena.
constexpr std::size_t kDefaultThreadRoom = 8 * kMiB + 64 * kMiB;
// A worker's stack under a low limit: the walks and checks keep their
// buffers on the heap (the tool's tests all pass with stacks of 256 KiB,
// `ulimit -s 256`).
constexpr std::size_t kSmallStack = 1 * kMiB;
// A worker's memory besides its stack: the parts it reads and edits.
constexpr std::size_t kWorkerMemory = 4 * kMiB;
// Kept for the main thread: the libraries it loads at first use (simdjson,
// uchardet, iconv's tables) and its own buffers.
constexpr std::size_t kMainRoom = 24 * kMiB;
// Workers without a limit: as many as WorkerThreads ever asks for.
constexpr unsigned kMostThreads = 8;

std::size_t Limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<std::size_t>(limit.rlim_cur);
}

// The address space mapped now (the first number of /proc/self/statm, in
// pages); 0 when it cannot be read.
std::size_t InUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  return read ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

TAddressSpaceFit Settle() {
  const std::size_t limit = Limit();
  const TAddressSpaceFit fit = limit == SIZE_MAX ? TAddressSpaceFit{kMostThreads, false}
                                                 : FitFor(limit, InUse(), kMostThreads);
  if (fit.small) {
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
      pthread_attr_setstacksize(&attributes, kSmallStack);
      pthread_setattr_default_np(&attributes);
      pthread_attr_destroy(&attributes);
    }
  }
  return fit;
}

}  // namespace

TAddressSpaceFit FitFor(std::size_t limit, std::size_t inUse, unsigned wanted) {
  const std::size_t used = inUse + kMainRoom;
  if (limit == SIZE_MAX || (limit > used && limit - used >= wanted * (kDefaultThreadRoom + kWorkerMemory))) {
    return {std::max(wanted, 1U), false};
  }
  const std::size_t room = limit > used ? limit - used : 0;
  const std::size_t fitting = room / (kSmallStack + kWorkerMemory);
  return {static_cast<unsigned>(std::clamp<std::size_t>(fitting, 1, std::max(wanted, 1U))), true};
}

const TAddressSpaceFit& AddressSpaceFit() {
  static const TAddressSpaceFit fit = Settle();
  return fit;
}

}  // namespace cli
