// --check stops editing a file at its first change, yet still checks all of
// it: its answer is whether standard output would differ from the file, and
// a file that does not decode is an error wherever the change lies.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <iterator>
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

// A file read in parts is checked and walked in one read under --check:
// what the walk took the text for must be what the whole check finds, and
// a fault anywhere gives the message the edit of the same file gives. At
// the AVX2 width the walk checks UTF-8 on its own loads, at SSE2 a check
// of its own reads each part first: both answer alike.
TEST(ToolCheck, OneReadOfAFileInPartsAnswersAsTheEditDoes) {
  struct TCase {
    const char* label;
    std::vector<std::string> args;  // before the name
    std::string head, tail;         // around the unchanged middle
    int exitCode;
    const char* note;  // in --check's messages, or nullptr
  };
  const std::vector<TCase> cases = {
      {"unchanged", {"collapse"}, "", "", 0, nullptr},
      {"change at the end", {"collapse"}, "", "\n\n\n", 1, nullptr},
      {"bad byte after the change", {"collapse"}, "\n\n\n", "\xFF\n", 2, nullptr},
      {"bad byte, no change", {"collapse"}, "", "\xFF\n", 2, nullptr},
      {"NUL after the change", {"collapse"}, "\n\n\n", std::string("a\0\n", 3), 2, nullptr},
      {"NUL, no change", {"collapse"}, "", std::string("a\0\n", 3), 2, nullptr},
      {"NUL in a blank run", {"collapse"}, "", std::string(300, '\n') + '\0' + std::string(300, '\n'), 2, nullptr},
      {"NUL in named UTF-8, no change", {"collapse", "--encoding", "UTF-8"}, "", std::string("a\0\n", 3), 0, nullptr},
      {"bad byte in the first part", {"collapse", "--encoding", "UTF-8"}, "\xC0\xAF\n", "", 2, nullptr},
      {"four-byte characters, no change", {"collapse"}, "\xF0\xA0\xAE\xB7\n", "\xF0\x9F\x98\x80\n", 0, nullptr},
      {"cp932 at the end, detected", {"collapse"}, "\n\n\n", "\x82\xA0\r\n", 1, "checked as cp932"},
      // empty-whitespace empties such lines only before CR LF.
      {"U+3000 line at the end", {"empty-whitespace"}, "", "\xE3\x80\x80\r\n", 1, nullptr},
      {"mark, unchanged", {"collapse"}, "\xEF\xBB\xBF", "", 0, nullptr},
      {"mark, change after it", {"collapse"}, "\xEF\xBB\xBF\n\n\n", "", 1, nullptr},
      {"EUC-JP full-width space line", {"empty-whitespace", "--encoding", "EUC-JP"}, "", "\xA1\xA1\r\n", 1, nullptr},
      {"EUC-JP bad byte after the change",
       {"collapse", "--encoding", "EUC-JP"}, "\n\n\n", "\xA1\n", 2, nullptr},
  };
  for (const std::size_t size : {std::size_t{3} << 20, std::size_t{17} << 20}) {
    const std::string middle = Unchanged(size);
    for (const TCase& c : cases) {
      TTempDir dir;
      const std::string file = dir.File("t.txt");
      WriteBytes(file, c.head + middle + c.tail);
      std::vector<std::string> args = c.args;
      args.push_back(file);
      const auto edit = RunTool(args);
      args.insert(args.begin() + 1, "--check");
      for (const char* width : {"avx2", "sse2"}) {
        clitest::TToolLaunch launch{args, {}};
        launch.environment = {std::string("GAPWRIGHT_VECTOR_WIDTH=") + width};
        const auto check = RunTool(launch);
        const std::string label = std::string(c.label) + " (" + std::to_string(size) + " bytes, " + width + ")";
        EXPECT_EQ(check.exitCode, c.exitCode) << label << ": " << check.err;
        if (c.exitCode == 2) {
          EXPECT_EQ(check.err, edit.err) << label;
          EXPECT_EQ(edit.exitCode, 2) << label;
        }
        if (c.note != nullptr) {
          EXPECT_THAT(check.err, HasSubstr(c.note)) << label;
        }
      }
    }
  }
}

// Many names are checked on threads, several names ahead: the list, the
// notes and the messages still come in the order of the names, as when
// each name is checked alone.
TEST(ToolCheck, ManyNamesAnswerInOrderAsOneByOne) {
  TTempDir dir;
  mkdir(dir.File("folder").c_str(), 0755);
  const std::string kinds[] = {"changes", "same", "missing", "cp932", "folder", "large", "not text"};
  std::vector<std::string> names;
  for (std::size_t k = 0; k < 100; ++k) {
    const std::string& kind = kinds[k % std::size(kinds)];
    const std::string name = kind == "folder" ? dir.File("folder") : dir.File(std::to_string(k) + " " + kind);
    if (kind == "changes") WriteBytes(name, "a\n\n\nb\n");
    if (kind == "same") WriteBytes(name, "a\nb\n");
    if (kind == "cp932") WriteBytes(name, "\x82\xA0\r\n\r\n\r\n");  // checked as cp932, changes
    if (kind == "large") WriteBytes(name, "\n\n" + Unchanged(5u << 20));
    if (kind == "not text") WriteBytes(name, std::string("\xFF\xFE\x00\xD8", 4));  // a lone surrogate
    names.push_back(name);
  }
  std::string out, err;
  for (const std::string& name : names) {
    const auto alone = RunTool({"collapse", "--check", name});
    out += alone.out;
    err += alone.err;
  }
  std::vector<std::string> args = {"collapse", "--check"};
  args.insert(args.end(), names.begin(), names.end());
  const auto all = RunTool(args);
  EXPECT_EQ(all.exitCode, 2);
  EXPECT_EQ(all.out, out);
  EXPECT_EQ(all.err, err);
}

}  // namespace
