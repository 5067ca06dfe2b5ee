/*
 * Runs the tool under test in a forked child whose standard streams are temporary files, then
 * returns its exit code, output, error text and peak memory. RunTool writes the input into a fresh
 * TTempDir, copies the binary to a folder open to all when it must run as nobody, and forks; the
 * child calls ExecTool to redirect the streams, set limits and environment, drop rights and exec.
 * The parent waits before reading the files, so they hold the whole run.
 */
#include "ToolProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace clitest {
namespace {

// The child's standard streams go through files, so no pipe can fill up.
[[noreturn]] void ExecTool(const TToolLaunch& launch, std::string tool, const std::string& in,
                           const std::string& out, const std::string& err) {
  // Opened before the pipe is made, so the feeder child below inherits this descriptor.
  const int input = open(launch.inputFile.empty() ? in.c_str() : launch.inputFile.c_str(), O_RDONLY);
  int ends[2];
  // If pipe fails, the tool reads the file directly instead.
  if (launch.pipedInput && pipe(ends) == 0) {
    // A child of the tool's process writes the input into the pipe.
    if (fork() == 0) {
      close(ends[0]);
      char block[65536];
      for (ssize_t got; (got = read(input, block, sizeof block)) > 0;) {
        for (ssize_t put = 0; put < got;) {
          const ssize_t done = write(ends[1], block + put, static_cast<std::size_t>(got - put));
          // A failed write, as when the tool stops reading, ends the feeder.
          if (done <= 0) _exit(0);
          put += done;
        }
      }
      _exit(0);
    }
    // Without this close the tool would keep a write end open itself and never see the end of its
    // input.
    close(ends[1]);
    dup2(ends[0], 0);
  } else {
    dup2(input, 0);
  }
  if (launch.outputFile.empty()) {
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
  } else {
    // Opened without O_CREAT, so the file must already exist.
    dup2(open(launch.outputFile.c_str(), O_WRONLY | O_APPEND), 1);
  }
  dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
  if (launch.fileSizeLimit >= 0) {
    // SIGXFSZ keeps its default action: the tool itself must not die of it.
    const rlimit limit{static_cast<rlim_t>(launch.fileSizeLimit), static_cast<rlim_t>(launch.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (launch.addressSpaceLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(launch.addressSpaceLimit), static_cast<rlim_t>(launch.addressSpaceLimit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  for (const std::string& variable : launch.environment) putenv(const_cast<char*>(variable.c_str()));
  // The group goes first: once the user is no longer root, setgid to another group is refused.
  if (launch.asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
  std::vector<char*> argv;
  argv.push_back(tool.data());
  // A copy, because execv needs writable char pointers and launch is const.
  std::vector<std::string> args = launch.args;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(tool.c_str(), argv.data());
  // Reached only if execv fails; the parent then reads exit code 127.
  _exit(127);
}

}  // namespace

std::string ToolUnderTest() {
  const char* other = std::getenv("GAPWRIGHT_TOOL_UNDER_TEST");
  return other != nullptr ? other : GAPWRIGHT_TOOL;
}

TToolResult RunTool(const TToolLaunch& launch) {
  TTempDir streams;
  const std::string in = streams.File("in"), out = streams.File("out"), err = streams.File("err");
  WriteBytes(in, launch.input);
  // Nobody may not reach the build tree (a clone in a private folder): it
  // runs a copy in a folder open to all.
  TTempDir copyDir;
  std::string tool = ToolUnderTest();
  if (launch.asNobody) {
    std::filesystem::permissions(copyDir.Path(), std::filesystem::perms(0755));
    const std::string copy = copyDir.File("gapwright");
    std::filesystem::copy_file(tool, copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    tool = copy;
  }
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) ExecTool(launch, tool, in, out, err);
  int status = 0;
  rusage usage{};
  // wait4 rather than waitpid, for the child's resource usage.
  wait4(child, &status, 0, &usage);
  TToolResult result;
  result.peakKilobytes = usage.ru_maxrss;
  // A child killed by a signal, such as SIGXFSZ past the size limit, gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadBytes(out);
  result.err = ReadBytes(err);
  return result;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A missing or unreadable file yields an empty string.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gapwright-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  // Gives the owner full rights first, so that remove_all can enter a folder a test left
  // read-only, such as one set to 0555; errors are ignored.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TTempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace clitest
