/*
 * Starts this same program as a child with one environment variable set, its standard input and
 * output on two anonymous pipes and its standard error shared with the test. Once the constructor
 * returns, Write feeds the child, CloseInput gives it end of input, and Read, ReadAll and Wait
 * collect its output and exit code. The destructor ends a still running child with exit code 99
 * before closing the handles. ChildRole is what the child reads to learn its part.
 */
#include "ChildProcess.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

#include "support/WindowsFile.h"
#include "support/WindowsText.h"

namespace clitest {

TChildProcess::TChildProcess(const char* variable, const std::string& value, unsigned long flags) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) throw std::runtime_error("no pipe");
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) throw std::runtime_error("no pipe");
  // Only the child's ends stay inheritable; an inherited copy of the test's write end would keep
  // the child's input open, so it would never see end of input.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  input_ = inWrite;
  output_ = outRead;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
  // Wide: a Japanese path must not pass through the ANSI code page.
  const std::wstring name = cli::WideFromUtf8(variable);
  // Set in this process only for the child to inherit (CreateProcessW gets a null environment),
  // then removed right after creation whether or not it started.
  SetEnvironmentVariableW(name.c_str(), cli::WideFromUtf8(value).c_str());
  const BOOL started =
      CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(name.c_str(), nullptr);
  // Once the test holds no copy of the child's write end, ReadAll sees end of output when the
  // child exits.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (!started) {
    CloseHandle(input_);
    CloseHandle(output_);
    throw std::runtime_error("cannot start the child: error " + std::to_string(GetLastError()));
  }
  CloseHandle(child.hThread);
  process_ = child.hProcess;
  id_ = child.dwProcessId;
}

TChildProcess::~TChildProcess() {
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, INFINITE);
  }
  CloseInput();
  CloseHandle(output_);
  CloseHandle(process_);
}

void TChildProcess::Write(std::string_view bytes) { cli::WriteAll(input_, bytes); }

void TChildProcess::CloseInput() {
  // The null guard lets the destructor call this after a test already has.
  if (input_ != nullptr) CloseHandle(input_);
  input_ = nullptr;
}

std::string TChildProcess::Read(std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const std::size_t some = cli::ReadSome(output_, bytes.data() + got, size - got);
    // Zero is taken as the end of output, so the string comes back shorter than size.
    if (some == 0) break;
    got += some;
  }
  bytes.resize(got);
  return bytes;
}

std::string TChildProcess::ReadAll() {
  std::string bytes;
  char buffer[4096];
  while (const std::size_t got = cli::ReadSome(output_, buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

bool TChildProcess::Wait(unsigned long milliseconds, unsigned long& exitCode) {
  if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  exitCode = code;
  return true;
}

std::string ChildRole(const char* variable) {
  std::vector<wchar_t> value(32768);
  const DWORD length =
      GetEnvironmentVariableW(cli::WideFromUtf8(variable).c_str(), value.data(), static_cast<DWORD>(value.size()));
  // Zero means unset or empty, and a length of at least the buffer's size means the value did not
  // fit; both give "".
  return length > 0 && length < value.size() ? cli::Utf8FromWide({value.data(), length}) : std::string();
}

}  // namespace clitest
