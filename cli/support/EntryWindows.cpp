// The entry point on Windows: wmain's wide arguments as UTF-8 with the
// wildcards that cmd.exe and PowerShell leave alone expanded, bytes on the
// standard streams, messages readable whatever the console's code page.
#include <windows.h>

#include <ostream>

#include "support/Entry.h"
#include "support/WindowsArguments.h"
#include "support/WindowsConsole.h"

int wmain(int argc, wchar_t** argv) {
  cli::BinaryStandardStreams();
  const std::vector<std::string> arguments = cli::ExpandWildcards(cli::ArgumentsOf(argc, argv));
  cli::TMessageBuffer buffer(GetStdHandle(STD_ERROR_HANDLE));
  std::ostream messages(&buffer);
  return cli::ToolMain(arguments, messages);
}
