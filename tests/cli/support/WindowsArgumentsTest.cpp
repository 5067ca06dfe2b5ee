// The command line on Windows: wide arguments as UTF-8, and the wildcards
// that cmd.exe passes on as typed, expanded in a folder of test files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/WindowsArguments.h"
#include "support/WindowsText.h"

namespace {

using TArguments = std::vector<std::string>;

TEST(Arguments, WideArgumentsBecomeUtf8) {
  const wchar_t* const argv[] = {L"gapwright.exe", L"collapse", L"\x7A7A \x767D.txt", L"\xD800.txt"};
  EXPECT_EQ(cli::ArgumentsOf(4, argv), (TArguments{"gapwright.exe", "collapse", "空 白.txt", "\xEF\xBF\xBD.txt"}));
}

TEST(Arguments, WildcardsMatchLongNamesIgnoringCase) {
  struct {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
  } const cases[] = {
      {L"a.txt", L"*.txt", true},    {L"A.TXT", L"*.txt", true},      {L"a.txtx", L"*.txt", false},
      {L"a.txt", L"?.txt", true},    {L"ab.txt", L"?.txt", false},    {L"\x7A7A.txt", L"*.TXT", true},
      {L"abcabd", L"*ab?", true},    {L"readme", L"*", true},         {L"", L"*", true},
      {L"a.b.c", L"*.c", true},      {L"a.b.c", L"a*b", false},       {L"aXbXc", L"a*b*c", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::MatchesWildcard(c.name, c.pattern), c.matches)
        << cli::Utf8FromWide(c.name) << " ~ " << cli::Utf8FromWide(c.pattern);
  }
}

// A folder of files as a user has them, Japanese names and a folder whose
// name matches too.
class Wildcards : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = "gapwright-wild-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryW(cli::WidePath(folder_).c_str(), nullptr);
    for (const char* name : {"b.txt", "A.TXT", "空白.txt", "a.txtx", "c.md"}) Touch(folder_ + "\\" + name);
    CreateDirectoryW(cli::WidePath(folder_ + "\\d.txt").c_str(), nullptr);
  }
  void TearDown() override {
    for (const char* name : {"b.txt", "A.TXT", "空白.txt", "a.txtx", "c.md"}) {
      DeleteFileW(cli::WidePath(folder_ + "\\" + name).c_str());
    }
    RemoveDirectoryW(cli::WidePath(folder_ + "\\d.txt").c_str());
    RemoveDirectoryW(cli::WidePath(folder_).c_str());
  }
  static void Touch(const std::string& path) {
    CloseHandle(CreateFileW(cli::WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  std::string folder_;
};

TEST_F(Wildcards, ExpandToTheMatchingFilesInOrderAsTyped) {
  const std::string f = folder_;
  struct {
    TArguments in;
    TArguments out;
  } const cases[] = {
      {{"gw", "collapse", f + "\\*.txt"}, {"gw", "collapse", f + "\\A.TXT", f + "\\b.txt", f + "\\空白.txt"}},
      {{"gw", f + "/?.txt"}, {"gw", f + "/A.TXT", f + "/b.txt"}},
      {{"gw", f + "\\*.md", f + "\\c.md"}, {"gw", f + "\\c.md", f + "\\c.md"}},
      // Nothing matches: as typed, for the tool to name.
      {{"gw", f + "\\*.csv"}, {"gw", f + "\\*.csv"}},
      {{"gw", f + "\\no-folder\\*.txt"}, {"gw", f + "\\no-folder\\*.txt"}},
      // Options stay, up to "--"; the program's name is never a pattern.
      {{"*", "--lines=1:*", "--", "--lines=1:*"}, {"*", "--lines=1:*", "--", "--lines=1:*"}},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::ExpandWildcards(c.in), c.out) << c.in.back();
}

TEST_F(Wildcards, ExpandInTheCurrentFolder) {
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  SetCurrentDirectoryW(cli::WidePath(folder_).c_str());
  const TArguments expanded = cli::ExpandWildcards({"gw", "*.TXT", "-", "--", "-*"});
  SetCurrentDirectoryW(before);
  EXPECT_EQ(expanded, (TArguments{"gw", "A.TXT", "b.txt", "空白.txt", "-", "--", "-*"}));
}

}  // namespace
