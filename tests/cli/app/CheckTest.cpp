// --check stops editing a file at its first change, yet still checks all of
// it: its answer is whether standard output would differ from the file, and
// a file that does not decode is an error wherever the change lies.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "ToolProcess.h"

namespace {

using clitest::RunTool;
using clitest::TTempDir;
using clitest::WriteBytes;
using testing::HasSubstr;

// Lines that no operation changes, about size bytes.
std::string Unchanged(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "some words on a line\n";
  return text;
}

// Files read at once, in parts, and in parts on threads; the change at the
// start, at the end, or none.
TEST(ToolCheck, AnswersWhetherStandardOutputWouldDiffer) {
  const std::string kFullWidthLine = "\xE3\x80\x80\r\n";  // empty-whitespace empties it
  struct TCase {
    const char* label;
    const char* op;
    std::string text;
  };
  std::vector<TCase> cases;
  for (const std::size_t size : {std::size_t{3000}, std::size_t{3} << 20, std::size_t{17} << 20}) {
    cases.push_back({"no change", "collapse", Unchanged(size)});
    cases.push_back({"change first", "collapse", "\n\n\n" + Unchanged(size)});
    cases.push_back({"change last", "collapse", Unchanged(size) + "\n\n\n"});
  }
  // A character cut by where the walk stops to look, whichever way it falls.
  for (std::size_t at = 1020; at < 1028; ++at) {
    cases.push_back({"U+3000 near the first stretch's end", "empty-whitespace",
                     std::string(at, 'x') + "\n" + kFullWidthLine + Unchanged(4000)});
  }
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string file = dir.File("t.txt");
    WriteBytes(file, c.text);
    const bool differs = RunTool({c.op, file}).out != c.text;
    const auto check = RunTool({c.op, "--check", file});
    EXPECT_EQ(check.exitCode, differs ? 1 : 0) << c.label << " (" << c.text.size() << " bytes) " << check.err;
    EXPECT_EQ(check.out, differs ? file + "\n" : "") << c.label;
  }
}

// Bytes that do not decode after the first change: exit 2, not a listing.
TEST(ToolCheck, ABadByteAfterTheFirstChangeIsStillAnError) {
  for (const std::size_t size : {std::size_t{3000}, std::size_t{3} << 20, std::size_t{17} << 20}) {
    TTempDir dir;
    const std::string file = dir.File("t.txt");
    const std::string text = "\n\n\n" + Unchanged(size) + "\xC0\xAF\n";
    WriteBytes(file, text);
    const auto check = RunTool({"collapse", "--check", "--encoding", "UTF-8", file});
    EXPECT_EQ(check.exitCode, 2) << size;
    EXPECT_THAT(check.err, HasSubstr(file + ": ")) << size;
    EXPECT_THAT(check.err, HasSubstr(std::to_string(text.size() - 3))) << size << ": the bad byte's offset";
    EXPECT_EQ(check.out, "") << size;
  }
}

}  // namespace
