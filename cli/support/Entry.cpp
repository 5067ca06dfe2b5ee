// The entry point on Linux: the arguments as given, messages to standard error.
#include "support/Entry.h"

#include <signal.h>

#include <iostream>

int main(int argc, char** argv) {
  // A write past the file-size limit fails with "File too large" and is
  // reported like a full disk, instead of ending the run with the
  // temporary file of -i left behind.
  signal(SIGXFSZ, SIG_IGN);
  return cli::ToolMain(std::vector<std::string>(argv, argv + argc), std::cerr);
}
