#include <windows.h>

#include <algorithm>
#include <bit>

#include "support/Threads.h"

namespace cli {

unsigned WorkerThreads() {
  // The processors of this process's group that it may run on (start /affinity).
  DWORD_PTR process = 0, system = 0;
  const int count = GetProcessAffinityMask(GetCurrentProcess(), &process, &system)
                        ? std::popcount(static_cast<unsigned long long>(process))
                        : static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp(count, 1, 8));
}

}  // namespace cli
