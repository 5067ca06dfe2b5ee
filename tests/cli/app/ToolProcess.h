// Runs the built gapwright in a child process: arguments, standard input
// and optional limits in; exit code, standard output, standard error and
// the peak of its memory out.
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct TToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the child's peak resident memory (ru_maxrss)
};

struct TToolLaunch {
  std::vector<std::string> args;
  std::string input;           // standard input
  long fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes; -1 for none
  bool asNobody = false;       // drop root's rights (user and group 65534)
  std::vector<std::string> environment = {};  // NAME=VALUE added to the tool's
  std::string inputFile = {};   // standard input read from this file instead
  std::string outputFile = {};  // standard output appended to this file (out stays empty)
  long addressSpaceLimit = -1;  // RLIMIT_AS in bytes (ulimit -v); -1 for none
  bool pipedInput = false;      // standard input through a pipe, not a file
};

TToolResult RunTool(const TToolLaunch& launch);
inline TToolResult RunTool(std::vector<std::string> args, std::string input = {}) {
  return RunTool(TToolLaunch{std::move(args), std::move(input)});
}

// The program the tests run: the build's gapwright, or the one the
// environment's GAPWRIGHT_TOOL_UNDER_TEST names (tests/wine/message-tests.sh
// runs gapwright.exe under Wine through it).
std::string ToolUnderTest();

// input through a pipe, as `cat FILE | gapwright ...` gives it.
inline TToolResult RunPiped(std::vector<std::string> args, std::string input) {
  TToolLaunch launch{std::move(args), std::move(input)};
  launch.pipedInput = true;
  return RunTool(launch);
}

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A fresh folder, removed with everything in it at the end.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace clitest
