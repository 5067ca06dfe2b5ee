// The state the system tells of a file, as -i keeps it from reading the
// file to replacing it: struct stat on Linux, TWindowsFileState on Windows.
#pragma once

#ifdef _WIN32
#include "support/WindowsFileState.h"

namespace cli {
using TSystemFileState = TWindowsFileState;
}  // namespace cli
#else
#include <sys/stat.h>

namespace cli {
using TSystemFileState = struct stat;
}  // namespace cli
#endif
