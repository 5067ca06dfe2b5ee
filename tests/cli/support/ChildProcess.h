// Windows tests: this test program started again as a child, told by an
// environment variable what to be; its standard input and output are
// pipes to the test.
#pragma once

#include <string>
#include <string_view>

namespace clitest {

// Invariant: process_ is the running or ended child, input_ and output_
// the test's ends of its pipes (input_ null once closed).
class TChildProcess {
 public:
  // Starts this program with variable=value in its environment; flags go
  // to CreateProcessW (CREATE_NEW_PROCESS_GROUP). Throws std::runtime_error.
  TChildProcess(const char* variable, const std::string& value, unsigned long flags = 0);
  // Ends the child if it still runs.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  unsigned long Id() const { return id_; }
  void Write(std::string_view bytes);
  void CloseInput();
  // Up to size bytes it wrote, fewer at the end of its output.
  std::string Read(std::size_t size);
  std::string ReadAll();
  // Whether it ended within the time; exitCode then holds its exit code.
  bool Wait(unsigned long milliseconds, unsigned long& exitCode);

 private:
  void* process_ = nullptr;
  void* input_ = nullptr;
  void* output_ = nullptr;
  unsigned long id_ = 0;
};

// The value of variable in this process's environment, or "" for none:
// what a child looks at, before the tests run, to know what to be.
std::string ChildRole(const char* variable);

}  // namespace clitest
