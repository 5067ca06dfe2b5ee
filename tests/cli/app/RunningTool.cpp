/*
 * Runs the built tool in a forked child whose standard input is /dev/null, standard error a fresh
 * temporary file and standard output a pipe kept by the parent. The parent then reads, closes,
 * signals and reaps it. Running or Wait set pid_ to -1 once they reap the child, so the destructor
 * kills only a child not yet reaped. Wait reports from status_ even after Running reaped.
 */
#include "RunningTool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "ToolProcess.h"

namespace clitest {
namespace {

std::string ErrFileName() {
  char name[] = "/tmp/gapwright-test-err-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // Mode 0666 lets the tool still open this file for writing after it drops to uid 65534.
  fchmod(fd, 0666);
  close(fd);
  return name;
}

[[noreturn]] void ExecTool(const std::vector<std::string>& args, TOutput output, bool asNobody,
                           std::vector<std::string> environment, int pipeEnd, const std::string& errPath) {
  // Ignored signals stay ignored across execv, so each is reset to its default in the child.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
  if (output == TOutput::PipeIgnoringEpipe) signal(SIGPIPE, SIG_IGN);
  dup2(open("/dev/null", O_RDONLY), 0);
  dup2(open(errPath.c_str(), O_WRONLY | O_TRUNC), 2);
  if (output == TOutput::Closed) {
    close(1);
  } else {
    dup2(pipeEnd, 1);
  }
  for (std::string& variable : environment) putenv(variable.data());
  // Exit 126 marks a failed switch to nobody, apart from 127 for a failed execv.
  if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
  std::string tool = ToolUnderTest();
  std::vector<std::string> copy = args;
  std::vector<char*> argv{tool.data()};
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Descriptors above 2 are not passed on.
  for (int fd = 3; fd < 64; ++fd) close(fd);
  execv(tool.c_str(), argv.data());
  _exit(127);
}

}  // namespace

TRunningTool::TRunningTool(const std::vector<std::string>& args, TOutput output, bool asNobody,
                           const std::vector<std::string>& environment)
    : errPath_(ErrFileName()) {
  int ends[2];
  // O_CLOEXEC keeps both ends out of the tool; dup2 onto descriptor 1 gives it a copy without that
  // flag.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) ExecTool(args, output, asNobody, environment, ends[1], errPath_);
  // Without closing this write end, Read would never see end of file after the tool exits.
  close(ends[1]);
  out_ = ends[0];
}

TRunningTool::~TRunningTool() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  unlink(errPath_.c_str());
}

std::string TRunningTool::Read(std::size_t n) {
  std::string bytes(n, '\0');
  std::size_t got = 0;
  while (got < n && out_ >= 0) {
    const ssize_t r = read(out_, bytes.data() + got, n - got);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  bytes.resize(got);
  return bytes;
}

std::string TRunningTool::ReadAll() {
  std::string all;
  for (std::string part; !(part = Read(1 << 16)).empty();) all += part;
  return all;
}

void TRunningTool::CloseOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

void TRunningTool::Signal(int sig) const { kill(pid_, sig); }

bool TRunningTool::Running() {
  if (pid_ < 0) return false;
  // A result of 0 (still running) or -1 (error) both count as running.
  if (waitpid(pid_, &status_, WNOHANG) != pid_) return true;
  pid_ = -1;
  return false;
}

int TRunningTool::Wait() {
  if (pid_ > 0) {
    waitpid(pid_, &status_, 0);
    pid_ = -1;
  }
  // For example, an exit code of 2 gives 2, and death by SIGINT gives -2.
  return WIFSIGNALED(status_) ? -WTERMSIG(status_) : WEXITSTATUS(status_);
}

std::string TRunningTool::Err() const { return ReadBytes(errPath_); }

}  // namespace clitest
