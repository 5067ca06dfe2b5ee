/*
 * Uses the cores in this process's affinity mask, else the machine's count: 16 cores give 8, then
 * AddressSpaceFit's thread count caps it.
 */
#include "support/Threads.h"

#include <sched.h>

#include <algorithm>

namespace cli {

unsigned WorkerThreads() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0
                        ? CPU_COUNT(&cores)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return std::min(static_cast<unsigned>(std::clamp(count, 1, 8)), AddressSpaceFit().threads);
}

}  // namespace cli
