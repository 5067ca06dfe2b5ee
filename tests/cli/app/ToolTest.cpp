// The gapwright tool as a user runs it: operations on standard input and
// files, -i, --check, --lines, encodings, bad input and failed writes.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "BlankLineOperations.h"
#include "encoding/Iconv.h"
#include "ToolProcess.h"
#include "encoding/Utf.h"
#include "StoredText.h"

namespace {

using clitest::ReadBytes;
using clitest::RunTool;
using clitest::TTempDir;
using clitest::WriteBytes;
using testing::HasSubstr;
using namespace std::string_literals;

// Blank lines of every kind: empty, spaces, tabs, U+3000, CR, LF, CR LF, a
// run at the start and a blank last line without terminator.
const std::u16string kSample =
    u"\r\n\r\n第一段落。\r\n \r\n\t\r\n\r\n第二段落、\u3000全角空白の行:\r\n\u3000\r\n\n\n"
    u"LFの行\n\r\r終わり\r\n  ";

std::string Utf8(std::u16string_view text) { return clitest::Utf16ToUtf8(text); }

struct TNamedOperation {
  const char* name;
  std::uint8_t code;
};

const TNamedOperation kOperations[] = {
    {"delete", 1}, {"collapse", 2}, {"shrink", 3}, {"double", 4}, {"grow", 5}, {"empty-whitespace", 6},
    {"1", 1},      {"2", 2},        {"3", 3},      {"4", 4},      {"5", 5},    {"6", 6},
};

TEST(ToolOperations, EachOperationOnStandardInputIsThePluginOperation) {
  for (const TNamedOperation& op : kOperations) {
    const auto result = RunTool({op.name}, Utf8(kSample));
    EXPECT_EQ(result.exitCode, 0) << op.name << result.err;
    EXPECT_EQ(result.out, Utf8(ApplyOperation(kSample, op.code))) << op.name;
    EXPECT_EQ(result.err, "") << op.name;
  }
}

TEST(ToolOperations, LimitKeepsAtMostMaxLinesOfEachRun) {
  const auto result = RunTool({"limit", "--max", "1", "-"}, "a\n\n \n\nb\r\n\r\nc\n\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "a\n\nb\r\n\r\nc\n\n");
}

TEST(ToolFiles, ResultsGoToStandardOutputInOrder) {
  TTempDir dir;
  WriteBytes(dir.File("one.txt"), Utf8(kSample));
  WriteBytes(dir.File("two.txt"), "x\n\n\ny");
  const auto result = RunTool({"collapse", dir.File("one.txt"), "-", dir.File("two.txt")}, "s\n\n\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, Utf8(ApplyOperation(kSample, 2)) + "s\n\r\n" + "x\n\r\ny");
  EXPECT_EQ(ReadBytes(dir.File("one.txt")), Utf8(kSample));
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

TEST(ToolFiles, InPlaceRewritesChangedFilesOnlyAndKeepsPermissions) {
  TTempDir dir;
  const std::string changed = dir.File("changed.txt"), same = dir.File("same.txt");
  WriteBytes(changed, Utf8(kSample));
  WriteBytes(same, "no blank lines\r\nhere");
  chmod(changed.c_str(), 0640);
  const ino_t sameInode = StatOf(same).st_ino;

  const auto result = RunTool({"shrink", "-i", changed, same});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadBytes(changed), Utf8(ApplyOperation(kSample, 3)));
  EXPECT_EQ(StatOf(changed).st_mode & 07777, 0640u);
  EXPECT_EQ(StatOf(same).st_ino, sameInode) << "an unchanged file must not be rewritten";
  EXPECT_THAT(dir.Names(), testing::ElementsAre("changed.txt", "same.txt")) << "no temporary file is left";
}

// -i on a text that needs no change, the common case in hooks, costs what
// --check costs: the file keeps its inode and time, and is read no more
// often (the output used to be compared with the file a piece at a time).
// A file of one part, one read in parts, one in another encoding, and the
// same with a change only at the very end, whose start is copied whole.
TEST(ToolFiles, InPlaceOnATidyFileReadsItAsACheckDoes) {
  std::string tidy;
  for (int k = 0; tidy.size() < (std::size_t{3} << 20); ++k) tidy += k % 3 == 0 ? "\r\n" : "line " + std::to_string(k) + "\r\n";
  const std::string cp932 = "\x93\xfa\x96\x7b\x8c\xea\r\n" + tidy.substr(0, 100000);
  struct TCase {
    const char* label;
    std::string text;
    std::string after;  // what -i leaves
  };
  const TCase cases[] = {
      {"one part", tidy.substr(0, 100000), tidy.substr(0, 100000)},
      {"in parts", tidy, tidy},
      {"cp932", cp932, cp932},
      {"in parts, a change at the end", tidy + "\n\n", tidy + "\r\n"},
  };
  TTempDir dir;
  const std::string file = dir.File("text.txt"), count = dir.File("reads");
  auto reads = [&](const std::vector<std::string>& args) {
    clitest::TToolLaunch launch;
    launch.args = args;
    launch.environment = {"LD_PRELOAD=" GAPWRIGHT_COUNT_READS, "GAPWRIGHT_TEST_READ_COUNT=" + count};
    const auto result = RunTool(launch);
    EXPECT_LE(result.exitCode, 1) << result.err;
    return std::stol(ReadBytes(count));
  };
  for (const TCase& c : cases) {
    WriteBytes(file, c.text);
    const struct stat before = StatOf(file);
    const long checkReads = reads({"collapse", "--check", file});
    const long inPlaceReads = reads({"collapse", "-i", file});
    EXPECT_EQ(ReadBytes(file), c.after) << c.label;
    EXPECT_LE(inPlaceReads, checkReads + 8) << c.label;
    if (c.after != c.text) continue;
    const struct stat after = StatOf(file);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.label;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.label;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.label;
  }
}

// A blank line start too long to hold is let go of and read again when the
// line turns out to hold more: three reads of it in all (the check, the
// edit, the read again), not a fourth to compare it with itself.
TEST(ToolFiles, ALongBlankLineStartIsReadThreeTimesAtMost) {
  const std::string text = std::string(std::size_t{3} << 20, ' ') + "x\r\n\r\n\r\nend\r\n";
  TTempDir dir;
  const std::string file = dir.File("spaces.txt"), count = dir.File("reads"), out = dir.File("out.txt");
  WriteBytes(file, text);
  clitest::TToolLaunch launch;
  launch.args = {"collapse", file};
  launch.environment = {"LD_PRELOAD=" GAPWRIGHT_COUNT_READS, "GAPWRIGHT_TEST_READ_COUNT=" + count};
  const auto result = RunTool(launch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, std::string(std::size_t{3} << 20, ' ') + "x\r\n\r\nend\r\n");
  std::istringstream counted(ReadBytes(count));
  long calls = 0, bytes = 0;
  counted >> calls >> bytes;
  EXPECT_LE(bytes, 3 * static_cast<long>(text.size()) + (1L << 16));
}

TEST(ToolFiles, InPlaceThroughASymbolicLinkKeepsTheLink) {
  TTempDir dir;
  WriteBytes(dir.File("target.txt"), "a\n\n\nb\n");
  ASSERT_EQ(symlink("target.txt", dir.File("link.txt").c_str()), 0);
  const auto result = RunTool({"delete", "--in-place", dir.File("link.txt")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  struct stat st {};
  ASSERT_EQ(lstat(dir.File("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(dir.File("target.txt")), "a\nb\n");
}

TEST(ToolFiles, CheckListsTheFilesThatWouldChangeAndWritesNothing) {
  TTempDir dir;
  const std::string changed = dir.File("changed.txt"), same = dir.File("same.txt");
  WriteBytes(changed, "a\n\n\nb\n");
  WriteBytes(same, "a\nb\n");
  const auto result = RunTool({"delete", "--check", same, changed});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, changed + "\n");
  EXPECT_EQ(ReadBytes(changed), "a\n\n\nb\n");

  const auto clean = RunTool({"delete", "--check", same});
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_EQ(clean.out, "");

  const auto piped = RunTool({"delete", "--check"}, "a\n\nb");
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.out, "<stdin>\n");

  // A name that holds a newline is quoted as ls quotes it, so that the list
  // keeps one name a line; an error elsewhere wins over the changes found.
  const std::string odd = dir.File("it's\nodd\t.txt");
  WriteBytes(odd, "a\n\n\nb\n");
  const auto quoted = RunTool({"delete", "--check", odd, dir.File("missing.txt")});
  EXPECT_EQ(quoted.exitCode, 2);
  EXPECT_EQ(quoted.out, "'" + dir.Path() + "/it'\\''s'$'\\n''odd'$'\\t''.txt'\n");
}

TEST(ToolFiles, MissingFileIsAnErrorButTheOthersAreStillProcessed) {
  TTempDir dir;
  WriteBytes(dir.File("good.txt"), "a\n\n\nb\n");
  const auto printed = RunTool({"delete", dir.File("missing.txt"), dir.File("good.txt")});
  EXPECT_EQ(printed.exitCode, 2);
  EXPECT_THAT(printed.err, HasSubstr(dir.File("missing.txt")));
  EXPECT_EQ(printed.out, "a\nb\n");

  const auto inPlace = RunTool({"delete", "-i", dir.File("missing.txt"), dir.File("good.txt")});
  EXPECT_EQ(inPlace.exitCode, 2);
  EXPECT_EQ(ReadBytes(dir.File("good.txt")), "a\nb\n");

  const auto folder = RunTool({"delete", dir.Path()});
  EXPECT_EQ(folder.exitCode, 2);
  EXPECT_THAT(folder.err, HasSubstr(dir.Path()));
}

// The rewritten text is longer than the process may write. A large file
// fails while the temporary file is being synced in the background.
TEST(ToolFiles, FailedInPlaceWriteLeavesTheOriginalIntact) {
  struct TCase {
    const char* label;
    int lines;
    long limit;
  };
  const TCase cases[] = {
      {"small", 200, 100},
      {"synced while written", 1 << 20, 6L << 20},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string file = dir.File("big.txt");
    std::string original;
    for (int i = 0; i < c.lines; ++i) original += "line\n\n\n";
    WriteBytes(file, original);
    clitest::TToolLaunch launch{{"double", "-i", file}, {}, c.limit};
    const auto result = RunTool(launch);
    EXPECT_EQ(result.exitCode, 2) << c.label;
    EXPECT_THAT(result.err, HasSubstr(file + ": cannot write")) << c.label;
    EXPECT_TRUE(ReadBytes(file) == original) << c.label;
    EXPECT_THAT(dir.Names(), testing::ElementsAre("big.txt")) << c.label << ": the temporary file is removed";
  }
}

TEST(ToolFiles, InPlaceInAReadOnlyFolderLeavesTheOriginalIntact) {
  TTempDir dir;
  const std::string file = dir.File("a.txt");
  WriteBytes(file, "a\n\n\nb\n");
  chmod(file.c_str(), 0666);
  chmod(dir.Path().c_str(), 0555);
  // Root may write anywhere, so root runs the tool as nobody.
  const auto result = RunTool({{"delete", "-i", file}, {}, -1, geteuid() == 0});
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, HasSubstr(file + ": cannot create a temporary file"));
  EXPECT_EQ(ReadBytes(file), "a\n\n\nb\n");
}

TEST(ToolLines, OnlyTheGivenLinesChange) {
  TTempDir dir;
  WriteBytes(dir.File("t.txt"), "a\r\n\r\n\r\nb\r\n\r\n\r\nc\r\n\r\n");
  struct TCase {
    const char* lines;
    const char* expected;
  };
  const TCase cases[] = {
      {"2:3", "a\r\n\r\nb\r\n\r\n\r\nc\r\n\r\n"},
      {"4:7", "a\r\n\r\n\r\nb\r\n\r\nc\r\n\r\n"},
      {"8:8", "a\r\n\r\n\r\nb\r\n\r\n\r\nc\r\n\r\n"},  // the last line, a lone blank line
      {"9:20", "a\r\n\r\n\r\nb\r\n\r\n\r\nc\r\n\r\n"},  // past the end: nothing selected
      {"1:100", "a\r\n\r\nb\r\n\r\nc\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    const auto result = RunTool({"collapse", "--lines", c.lines, dir.File("t.txt")});
    EXPECT_EQ(result.exitCode, 0) << c.lines << result.err;
    EXPECT_EQ(result.out, c.expected) << c.lines;
  }
  const auto limited = RunTool({"limit", "--max", "0", "--lines", "4:6", dir.File("t.txt")});
  EXPECT_EQ(limited.out, "a\r\n\r\n\r\nb\r\nc\r\n\r\n");
}

// The editor's texts end at the first NUL, so the plug-in cannot work on the
// lines: a file whose range holds one is refused before any byte is written
// (also the lines before the range, those of a file read in several parts,
// and a byte-order mark), and -i leaves the file; a NUL outside the range is
// kept.
TEST(ToolLines, NulInsideTheRangeIsRefusedBeforeAnythingIsWritten) {
  TTempDir dir;
  std::string lines;  // more than one read, many pieces
  while (lines.size() < (1u << 20)) lines += "some text\n";
  const std::string body = "a\n\n\n" + lines + "b\0c\n\n\nd\n"s;
  struct TCase {
    const char* label;
    std::string mark;
    std::vector<std::string> encoding;  // NUL needs UTF-8 asked for, or a mark
  };
  const TCase cases[] = {{"UTF-8 asked for", "", {"--encoding", "UTF-8"}},
                         {"UTF-8 by its mark", "\xEF\xBB\xBF", {}}};
  for (const TCase& c : cases) {
    const std::string text = c.mark + body;
    WriteBytes(dir.File("t.txt"), text);
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.end(), c.encoding.begin(), c.encoding.end());
      args.push_back(dir.File("t.txt"));
      return RunTool(args);
    };
    const auto refused = run({"collapse", "--lines", "2:999999"});
    EXPECT_EQ(refused.exitCode, 2) << c.label;
    EXPECT_EQ(refused.out.size(), 0u) << c.label;
    EXPECT_THAT(refused.err, HasSubstr("NUL")) << c.label;
    const auto inPlace = run({"collapse", "-i", "--lines", "2:999999"});
    EXPECT_EQ(inPlace.exitCode, 2) << c.label;
    EXPECT_TRUE(ReadBytes(dir.File("t.txt")) == text) << c.label;
    const auto outside = run({"collapse", "--lines", "1:3"});
    EXPECT_EQ(outside.exitCode, 0) << c.label << outside.err;
    EXPECT_TRUE(outside.out == c.mark + "a\n\r\n" + lines + "b\0c\n\n\nd\n"s) << c.label;
  }
}

TEST(ToolLines, LastLineWithoutTerminatorAndUtf16) {
  const std::string utf16le = "\xFF\xFE" "a\0\r\0\n\0 \0\r\0\n\0 \0"s;
  const auto result = RunTool({"delete", "--lines", "2:3"}, utf16le);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "\xFF\xFE" "a\0\r\0\n\0"s);
}

// Encodings: every path gives the plug-in's result, re-encoded, and keeps the
// bytes of a text that does not change.
struct TEncodingCase {
  const char* label;
  std::string bom;
  std::vector<std::string> args;
  std::string (*encode)(std::u16string_view);
};

const TEncodingCase kEncodings[] = {
    {"UTF-8", "", {}, [](std::u16string_view t) { return Utf8(t); }},
    {"UTF-8 with BOM", "\xEF\xBB\xBF", {}, [](std::u16string_view t) { return Utf8(t); }},
    {"UTF-16LE", "\xFF\xFE", {}, [](std::u16string_view t) { return clitest::StoredUtf16(t, false); }},
    {"UTF-16BE", "\xFE\xFF", {}, [](std::u16string_view t) { return clitest::StoredUtf16(t, true); }},
    {"UTF-16LE named", "", {"--encoding", "utf-16le"}, [](std::u16string_view t) { return clitest::StoredUtf16(t, false); }},
    {"UTF-16 named, BOM decides", "\xFF\xFE", {"--encoding", "UTF-16"},
     [](std::u16string_view t) { return clitest::StoredUtf16(t, false); }},
    {"UTF-16 named, big-endian", "", {"--encoding", "UTF-16"}, [](std::u16string_view t) { return clitest::StoredUtf16(t, true); }},
    {"cp932", "", {"--encoding", "cp932"},
     [](std::u16string_view t) { return cli::TIconv("CP932", "UTF-8").Convert(Utf8(t)); }},
    {"EUC-JP", "", {"--encoding", "EUC-JP"},
     [](std::u16string_view t) { return cli::TIconv("EUC-JP", "UTF-8").Convert(Utf8(t)); }},
};

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ToolEncodings, ResultsEqualTheOperationOnTheDecodedText) {
  for (const TEncodingCase& enc : kEncodings) {
    const std::string input = enc.bom + enc.encode(kSample);
    for (std::uint8_t code = 1; code <= 6; ++code) {
      const auto result = RunTool(Args({std::to_string(code)}, enc.args), input);
      EXPECT_EQ(result.exitCode, 0) << enc.label << " " << int(code) << result.err;
      EXPECT_EQ(result.out, enc.bom + enc.encode(ApplyOperation(kSample, code))) << enc.label << " " << int(code);
    }
  }
}

// The empty text keeps its byte-order mark alone.
TEST(ToolEncodings, UnchangedTextRoundTripsByteForByte) {
  const std::u16string texts[] = {u"全角\u3000空白\r\n半角 空白\nタブ\t\r終わり", u""};
  for (const std::u16string& text : texts) {
    for (const TEncodingCase& enc : kEncodings) {
      const std::string input = enc.bom + enc.encode(text);
      for (const char* op : {"delete", "collapse", "empty-whitespace"}) {
        const auto result = RunTool(Args({op}, enc.args), input);
        EXPECT_EQ(result.exitCode, 0) << enc.label << result.err;
        EXPECT_EQ(result.out, input) << enc.label << " " << op;
      }
      const auto check = RunTool(Args({"collapse", "--check"}, enc.args), input);
      EXPECT_EQ(check.exitCode, 0) << enc.label;
    }
  }
}

struct TBadInput {
  const char* label;
  std::string bytes;
  std::vector<std::string> args;
  std::size_t offset;
};

TEST(ToolBadInput, NamesFileAndOffsetExitsTwoAndLeavesTheFile) {
  // Named: without it, bytes that are not UTF-8 may be well-formed cp932.
  const std::vector<std::string> kUtf8 = {"--encoding", "UTF-8"};
  const TBadInput cases[] = {
      {"UTF-8 overlong", "ab\n\n\xC0\xAF\n", kUtf8, 4},
      {"UTF-8 surrogate", "a\n\n\xED\xA0\x80", kUtf8, 3},
      {"UTF-8 truncated", "a\n\n\xE3\x81", kUtf8, 3},
      {"UTF-8 above U+10FFFF", "\n\n\xF4\x90\x80\x80", kUtf8, 2},
      {"UTF-8 stray continuation", "\n\na\x80", kUtf8, 3},
      {"UTF-8 with BOM", "\xEF\xBB\xBF\n\n\xFF", {}, 5},
      {"UTF-16LE unpaired high at the end", "\xFF\xFE\n\0\n\0\x00\xD8"s, {}, 6},
      {"UTF-16BE lone low", "\xFE\xFF\0\n\0\n\xDC\x00\0b"s, {}, 6},
      {"UTF-16LE odd length", "\xFF\xFE\n\0\n\0b"s, {}, 6},
      {"UTF-16LE odd length after a lone surrogate", "\xFF\xFE\n\0\x00\xDC\n\0b"s, {}, 8},
      {"UTF-16BE lone surrogate past the first parts", "\xFE\xFF" + std::string(1 << 20, '\0') + "\xD8\x00\0\n"s, {}, 2 + (1 << 20)},
      {"cp932 invalid trail byte", "\n\na\x81\x20", {"--encoding", "cp932"}, 3},
      {"cp932 truncated", "\n\nab\x82", {"--encoding", "cp932"}, 4},
      {"EUC-JP cut off", "\n\n\xB0", {"--encoding", "EUC-JP"}, 2},
      {"EUC-JP-MS not converting back", "\n\n\xAD\xF0\r\n", {"--encoding", "EUC-JP-MS"}, 2},
  };
  for (const TBadInput& c : cases) {
    TTempDir dir;
    const std::string file = dir.File("bad.txt");
    WriteBytes(file, c.bytes);
    const auto result = RunTool(Args(Args({"delete", "-i"}, c.args), {file}));
    EXPECT_EQ(result.exitCode, 2) << c.label;
    EXPECT_THAT(result.err, HasSubstr(file + ": ")) << c.label;
    EXPECT_THAT(result.err, HasSubstr("byte offset " + std::to_string(c.offset))) << c.label;
    EXPECT_EQ(ReadBytes(file), c.bytes) << c.label;

    const auto printed = RunTool(Args(Args({"delete"}, c.args), {file}));
    EXPECT_EQ(printed.exitCode, 2) << c.label;
    EXPECT_EQ(printed.out, "") << c.label;
  }
}

TEST(ToolArguments, VersionAndHelp) {
  const auto version = RunTool({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "gapwright 1.2.3\n");
  const auto help = RunTool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("--in-place"));
}

}  // namespace
