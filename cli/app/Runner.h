// One run of the tool over its inputs, after the arguments are parsed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "input/InputOptions.h"

namespace cli {

enum TExitCode : int { exitOk = 0, exitWouldChange = 1, exitError = 2 };

// Invariant: inPlace and input.check are not both set; inPlace only with files.
struct TRunOptions {
  TInputOptions input;              // what to do to each input
  bool inPlace = false;
  std::vector<std::string> files;   // empty or "-": standard input
};

// Processes every input in order; results go to standard output (fd 1),
// errors to err. A failing input does not stop the others.
TExitCode Run(const TRunOptions& options, std::ostream& err);

}  // namespace cli
