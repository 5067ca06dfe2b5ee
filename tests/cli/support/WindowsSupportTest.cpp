// The Windows side of support/: libraries found by name (Windows' own, and
// the program's exports), paths for the wide calls, failures named as on
// Linux, the thread count, and files removed at Ctrl+Break in a child
// process (this program again, told what to be by its environment).
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "ChildProcess.h"
#include "support/RemoveOnSignal.h"
#include "support/SharedLibrary.h"
#include "support/Threads.h"
#include "support/WindowsText.h"

// What the test program exports, as the tool exports the functions of the
// libraries linked into it.
extern "C" __declspec(dllexport) int gapwright_test_export(int x) { return x + 1; }

namespace {

constexpr char kSignalChild[] = "GAPWRIGHT_REMOVE_ON_SIGNAL_CHILD";

// The child: in the folder it is given, registers two files, forgets the
// second again, says it is ready on standard output, and waits to be ended.
const bool g_signalChild = [] {
  const std::string folder = clitest::ChildRole(kSignalChild);
  if (folder.empty()) return false;
  const std::string removed = folder + "\\removed.tmp", kept = folder + "\\kept.tmp";
  // Open as the tool's temporary file will be: others may delete it.
  const HANDLE open = CreateFileW(cli::WidePath(removed).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CloseHandle(CreateFileW(cli::WidePath(kept).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (open == INVALID_HANDLE_VALUE) ExitProcess(3);
  static const cli::TRemoveOnSignal removing(removed);
  { const cli::TRemoveOnSignal forgotten(kept); }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &written, nullptr);
  Sleep(60000);
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "timeout\n", 8, &written, nullptr);
  ExitProcess(4);
}();

TEST(SharedLibrary, FindsAFunctionOfAWindowsLibraryByItsName) {
  const cli::TSharedLibrary kernel("kernel32.dll");
  ASSERT_TRUE(kernel.Loaded()) << kernel.Error();
  const auto length = kernel.Find<int WINAPI(LPCSTR)>("lstrlenA");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("three"), 5);
  EXPECT_EQ(kernel.Find<void()>("no_such_function_here"), nullptr);
}

TEST(SharedLibrary, TheEmptyNameIsTheProgramAndItsExports) {
  const cli::TSharedLibrary self("");
  ASSERT_TRUE(self.Loaded()) << self.Error();
  const auto plusOne = self.Find<int(int)>("gapwright_test_export");
  ASSERT_NE(plusOne, nullptr);
  EXPECT_EQ(plusOne(41), 42);
}

TEST(SharedLibrary, AMissingLibraryIsNotLoadedAndSaysWhy) {
  const cli::TSharedLibrary missing("gapwright-missing.dll");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_NE(missing.Error().find("gapwright-missing.dll"), std::string::npos) << missing.Error();
  EXPECT_EQ(missing.Find<void()>("lstrlenA"), nullptr);
}

// The tool runs in users' folders: a library of the name put there is not
// Windows' own and is not loaded (the loader's usual search would).
TEST(SharedLibrary, ALibraryInTheCurrentFolderIsNotLoaded) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_TRUE(CopyFileW(self, L"gapwright-planted.dll", FALSE)) << GetLastError();
  const HMODULE usual = LoadLibraryW(L"gapwright-planted.dll");
  EXPECT_NE(usual, nullptr) << "the usual search finds it";
  if (usual) FreeLibrary(usual);
  {
    const cli::TSharedLibrary planted("gapwright-planted.dll");
    EXPECT_FALSE(planted.Loaded());
  }
  DeleteFileW(L"gapwright-planted.dll");
}

TEST(WindowsText, Utf8AndWideTextConvertBothWaysAndBadBytesAreRefused) {
  const std::string utf8 = "空白\xF0\x9F\x98\x80 a";
  const std::wstring wide = cli::WideFromUtf8(utf8);
  EXPECT_EQ(wide, L"\x7A7A\x767D\xD83D\xDE00 a");
  EXPECT_EQ(cli::Utf8FromWide(wide), utf8);
  EXPECT_THROW(cli::WideFromUtf8("a\xFF"), std::invalid_argument);
  EXPECT_EQ(cli::Utf8FromWide(L"a\xD800"), "a\xEF\xBF\xBD");
}

TEST(WindowsText, PathsForTheWideCallsHaveNoLengthLimit) {
  struct {
    const char* path;
    const wchar_t* wide;
  } const cases[] = {
      {"C:/work/a.txt", L"\\\\?\\C:\\work\\a.txt"},
      {"C:\\work\\..\\a.txt", L"\\\\?\\C:\\a.txt"},
      {"\\\\server\\share\\a.txt", L"\\\\?\\UNC\\server\\share\\a.txt"},
      {"\\\\?\\C:\\as\\it\\is", L"\\\\?\\C:\\as\\it\\is"},
      {"NUL", L"\\\\.\\NUL"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::WidePath(c.path), c.wide) << c.path;
  // Relative to the current folder, Japanese names included.
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(cli::WidePath("空白.txt"), L"\\\\?\\" + std::wstring(current) + L"\\\x7A7A\x767D.txt");

  // A file deeper than 260 characters is created, found and removed.
  std::string folder = "gapwright-long-path-test";
  CreateDirectoryW(cli::WidePath(folder).c_str(), nullptr);
  std::string file = folder + "\\" + std::string(200, 'a') + "\\" + std::string(100, 'b') + ".txt";
  ASSERT_TRUE(CreateDirectoryW(cli::WidePath(folder + "\\" + std::string(200, 'a')).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  const HANDLE handle = CreateFileW(cli::WidePath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(handle);
  EXPECT_NE(GetFileAttributesW(cli::WidePath(file).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(DeleteFileW(cli::WidePath(file).c_str()));
  RemoveDirectoryW(cli::WidePath(folder + "\\" + std::string(200, 'a')).c_str());
  RemoveDirectoryW(cli::WidePath(folder).c_str());
}

// The failures users meet read as the Linux tool's; the rest as Windows says.
TEST(WindowsText, FailuresTakeTheCLibrarysNumbersWhereThereIsOne) {
  struct {
    DWORD error;
    int number;
  } const cases[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},  {ERROR_PATH_NOT_FOUND, ENOENT}, {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_SHARING_VIOLATION, EBUSY}, {ERROR_DISK_FULL, ENOSPC},     {ERROR_BROKEN_PIPE, EPIPE},
      {ERROR_PIPE_NOT_CONNECTED, EPIPE},  // writing to a pipe whose reader is gone, under Wine
  };
  for (const auto& c : cases) {
    SetLastError(c.error);
    try {
      cli::ThrowLastError("cannot open");
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::error_code(c.number, std::generic_category())) << c.error;
      EXPECT_EQ(std::string(e.what()), "cannot open: " + std::generic_category().message(c.number));
    }
  }
  // Windows' own words, on the message's one line (FormatMessageW ends them with CR LF).
  SetLastError(ERROR_INVALID_FUNCTION);
  try {
    cli::ThrowLastError("cannot sync");
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), static_cast<int>(ERROR_INVALID_FUNCTION));
    const std::string what = e.what();
    EXPECT_TRUE(what.starts_with("cannot sync: ")) << what;
    EXPECT_GT(what.size(), std::string("cannot sync: ").size()) << what;
    EXPECT_EQ(what.find_first_of("\r\n"), std::string::npos) << what;
  }
}

// Ctrl+Break to a process group of its own (Ctrl+C is off in a new group):
// the registered file is gone, the forgotten one stays, and the process
// ended as Ctrl+Break ends it.
TEST(RemoveOnSignal, CtrlBreakRemovesTheRegisteredFilesAndEndsTheProcess) {
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "Wine sends no console control event to another process (GenerateConsoleCtrlEvent "
                    "fails); ctrl-c.sh checks the handler there with a SIGINT, which Wine turns into Ctrl+C";
  }
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  const std::string where = cli::Utf8FromWide(folder) + "\\gapwright-signal-test";
  CreateDirectoryW(cli::WidePath(where).c_str(), nullptr);
  // The event goes to processes of one console: the test's run may have none.
  if (GetConsoleWindow() == nullptr) AllocConsole();
  {
    clitest::TChildProcess child(kSignalChild, where, CREATE_NEW_PROCESS_GROUP);
    ASSERT_EQ(child.Read(6), "ready\n");
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.Id())) << GetLastError();
    unsigned long exitCode = 0;
    ASSERT_TRUE(child.Wait(30000, exitCode)) << "the child did not end";
    EXPECT_EQ(exitCode, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  }
  EXPECT_EQ(GetFileAttributesW(cli::WidePath(where + "\\removed.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(cli::WidePath(where + "\\kept.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(cli::WidePath(where + "\\kept.tmp").c_str());
  RemoveDirectoryW(cli::WidePath(where).c_str());
}

TEST(Threads, WorkerThreadsAreTheProcessorsThisProcessMayUseAtMostEight) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  const unsigned expected = std::min(8, std::max(1, __builtin_popcountll(process)));
  EXPECT_EQ(cli::WorkerThreads(), expected);
}

}  // namespace
