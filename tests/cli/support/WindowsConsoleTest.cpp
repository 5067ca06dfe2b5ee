// Standard streams and messages on Windows: bytes through the C runtime's
// streams as they are (this program again as a child, told by its
// environment to copy its input to its output), and messages in the code
// page the reader has.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "ChildProcess.h"
#include "support/ListedText.h"
#include "support/WindowsConsole.h"
#include "support/WindowsFile.h"

namespace {

using namespace std::string_literals;

constexpr char kCopyChild[] = "GAPWRIGHT_COPY_CHILD";

// The child: standard input to standard output through the C runtime, in
// binary mode unless the environment says "text".
const bool g_copyChild = [] {
  const std::string mode = clitest::ChildRole(kCopyChild);
  if (mode.empty()) return false;
  if (mode != "text") cli::BinaryStandardStreams();
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) std::fwrite(buffer, 1, got, stdout);
  std::fflush(stdout);
  ExitProcess(0);
}();

// What the child writes for input.
std::string CopiedByChild(const char* mode, const std::string& input) {
  clitest::TChildProcess child(kCopyChild, mode);
  child.Write(input);
  child.CloseInput();
  return child.ReadAll();
}

// Ctrl+Z ends text-mode input, CR LF becomes LF on the way in and LF CR LF
// on the way out: the text mode check shows that the fixture sees it.
TEST(StandardStreams, BinaryModeCopiesEveryByte) {
  const std::string bytes = "a\r\nb\nc\x1A" "d\0\r"s;
  EXPECT_EQ(CopiedByChild("binary", bytes), bytes);
  EXPECT_NE(CopiedByChild("text", bytes), bytes);
}

// A console of the test's own where its run has none with a code page
// (Wine under CTest gives a bare one; with an X server a new one has all).
class Messages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (GetConsoleOutputCP() != 0) return;
    FreeConsole();
    AllocConsole();
  }
};

// Redirected messages take the console's output code page.
TEST_F(Messages, ToAFileOrPipeInTheConsolesOutputCodePage) {
  const UINT before = GetConsoleOutputCP();
  if (before == 0 || !SetConsoleOutputCP(932)) GTEST_SKIP() << "this run has no console whose code page could be set";
  struct {
    UINT page;
    std::string message;
    std::string bytes;
  } const cases[] = {
      {932, "空白.txt: 変更なし\n", "\x8B\xF3\x94\x92.txt: \x95\xCF\x8D\x58\x82\xC8\x82\xB5\n"},
      {932, "a\xE0\xB8\x81" "b", "a?b"},  // U+0E01, which code page 932 lacks
      {65001, "空白 \xF0\x9F\x98\x80", "空白 \xF0\x9F\x98\x80"},
      {1252, "caf\xC3\xA9", "caf\xE9"},
      {932, "not UTF-8: \xFF", "not UTF-8: \xFF"},  // bytes of a name as they are
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetConsoleOutputCP(c.page)) << c.page;
    HANDLE readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    const cli::TFileHandle reader(readEnd);
    {
      const cli::TFileHandle writer(writeEnd);
      cli::WriteMessage(writer.Get(), c.message);
    }
    std::string got(256, '?');
    got.resize(cli::ReadSome(reader.Get(), got.data(), got.size()));
    EXPECT_EQ(got, c.bytes) << "code page " << c.page;
  }
  SetConsoleOutputCP(before);
}

// The tool's messages reach their stream in pieces that may cut a
// character; each line is converted whole, and the last one, without a line
// end, when the stream goes.
TEST_F(Messages, AStreamConvertsWholeLines) {
  const UINT before = GetConsoleOutputCP();
  if (before == 0 || !SetConsoleOutputCP(932)) GTEST_SKIP() << "this run has no console whose code page could be set";
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  const cli::TFileHandle reader(readEnd);
  {
    const cli::TFileHandle writer(writeEnd);
    cli::TMessageBuffer buffer(writer.Get());
    std::ostream messages(&buffer);
    const std::string line = "空白.txt: 変更なし\n";
    messages << line.substr(0, 2) << line.substr(2) << "末" << std::flush << "尾";
  }
  SetConsoleOutputCP(before);
  std::string got(256, '?');
  got.resize(cli::ReadSome(reader.Get(), got.data(), got.size()));
  EXPECT_EQ(got, "\x8B\xF3\x94\x92.txt: \x95\xCF\x8D\x58\x82\xC8\x82\xB5\n\x96\x96\x94\xF6");
}

// --check's list is read by the console, cmd.exe's for /f and PowerShell in
// the console's code page; a name that is not UTF-8 keeps its bytes.
TEST_F(Messages, ListedNamesInTheConsolesOutputCodePage) {
  const UINT before = GetConsoleOutputCP();
  if (before == 0 || !SetConsoleOutputCP(932)) GTEST_SKIP() << "this run has no console whose code page could be set";
  EXPECT_EQ(cli::ListedText("空白.txt\n"), "\x8B\xF3\x94\x92.txt\n");
  EXPECT_EQ(cli::ListedText("a\xE0\xB8\x81.txt\n"), "a?.txt\n");  // U+0E01, which code page 932 lacks
  EXPECT_EQ(cli::ListedText("\xFF.txt\n"), "\xFF.txt\n");
  SetConsoleOutputCP(before);
}

// On the console the characters arrive as they are, whatever its code page.
TEST_F(Messages, ToTheConsoleAsCharacters) {
  const cli::TFileHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console.Get() == nullptr || !GetConsoleScreenBufferInfo(console.Get(), &info)) {
    GTEST_SKIP() << "this run has no console screen to read back";
  }
  const UINT before = GetConsoleOutputCP();
  SetConsoleOutputCP(437);  // has none of these characters
  const COORD start{0, info.dwCursorPosition.Y};
  SetConsoleCursorPosition(console.Get(), start);
  cli::WriteMessage(console.Get(), "空白\xF0\x9F\x98\x80");
  wchar_t shown[4] = {};
  DWORD read = 0;
  ReadConsoleOutputCharacterW(console.Get(), shown, 2, start, &read);
  SetConsoleOutputCP(before);
  ASSERT_EQ(read, 2U);
  EXPECT_EQ(std::wstring(shown, 2), L"\x7A7A\x767D");
}

}  // namespace
