// The built gapwright running in a child process while the test acts on it:
// sends it signals, truncates its input, reads or closes its output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace clitest {

enum class TOutput {
  Pipe,              // a pipe the test reads or closes
  PipeIgnoringEpipe, // the same, SIGPIPE ignored in the tool
  Closed,            // no file descriptor 1 at all
};

// Invariant: pid_ is a child not yet reaped, or -1.
class TRunningTool {
 public:
  // environment: NAME=VALUE added to the tool's.
  explicit TRunningTool(const std::vector<std::string>& args, TOutput output = TOutput::Pipe,
                        bool asNobody = false, const std::vector<std::string>& environment = {});
  ~TRunningTool();  // kills and reaps the tool if it still runs
  TRunningTool(const TRunningTool&) = delete;
  TRunningTool& operator=(const TRunningTool&) = delete;

  // Up to n bytes of standard output; fewer only at its end.
  std::string Read(std::size_t n);
  // Reads standard output to its end.
  std::string ReadAll();
  void CloseOutput();
  void Signal(int sig) const;
  bool Running();
  // Waits for the end: the exit code, or minus the signal that ended it.
  int Wait();
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = 0;
  std::string errPath_;
};

}  // namespace clitest
