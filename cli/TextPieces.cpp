#include "TextPieces.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace cli {

unsigned PieceThreads() {
  // The cores this process may run on (taskset), not all the machine's.
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores)
                                                                    : static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp(count, 1, 8));
}

}  // namespace cli
