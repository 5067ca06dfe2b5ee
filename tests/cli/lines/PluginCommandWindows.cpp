// Windows builds: the plug-in's command runs on the simulated host through
// its stand-in for the Windows calls, which only non-Windows builds have.
#include <stdexcept>

#include "PluginCommand.h"

namespace clitest {

const char* const kNoPluginCommand =
    "the plug-in's command on the simulated host needs the host's stand-in for Windows' calls, "
    "built on Linux only; the Linux run compares --lines with it";

std::u16string CommandOnLines(std::u16string_view, std::uint8_t, std::int32_t, std::int32_t) {
  throw std::logic_error(kNoPluginCommand);
}

}  // namespace clitest
