// Encodings that are not what they seem, and cp932 and EUC-JP byte for byte,
// through the tool: detection without --encoding, the full-width space of
// operation 6, and the round-trip message of the other iconv encodings.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "BlankLineOperations.h"
#include "LineSplit.h"
#include "ToolProcess.h"
#include "encoding/Iconv.h"
#include "encoding/Utf.h"

namespace {

using clitest::ReadBytes;
using clitest::RunTool;
using clitest::TTempDir;
using clitest::WriteBytes;
using testing::HasSubstr;
using namespace std::string_literals;

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Lines of a Japanese text, given as bytes: characters that glibc cannot
// write back the same (NEC, IBM, user-defined), full-width spaces at the
// start of lines and inside them, a byte sequence that would look like a
// full-width space if read from a trail byte, and blank lines of every kind.
struct TJapaneseFixture {
  const char* name;
  const char* decoder;  // a glibc name that decodes every line
  std::vector<std::string> lines;
};

const TJapaneseFixture kFixtures[] = {
    {"cp932", "CP932",
     {"\r\n", "\x87\x90\xED\x40\xFA\x40 NEC/IBM\r\n", "\r\n", " \t\r\n", "\x81\x40\r\n", "\x81\x40 \x81\x40\t\r\n",
      "\x89\x81\x40\r\n", "\xF0\x40\xB6\xC5\r\n", "\n", "\n", "\xB1\r", "\r", "\x82\xA0\x81\x40\x82\xA2\r\n", "\xA1\xA1\r\n", "  "}},
    {"EUC-JP", "EUC-JP-MS",
     {"\r\n", "\xAD\xF0\xF5\xA1 NEC/user\r\n", "\r\n", " \t\r\n", "\xA1\xA1\r\n", "\xA1\xA1 \xA1\xA1\t\r\n",
      "\xB0\xA1\xA1\xA2\r\n", "\x8F\xB0\xA1\x8E\xB6\r\n", "\n", "\n", "\x8E\xB1\r", "\r", "\xA4\xA2\xA1\xA1\xA4\xA4\r\n",
      "  "}},
};

// The plug-in's operation on the decoded text, each line of the result
// written back as the bytes it was decoded from (with an added CR LF where
// the operation gave the last line one); glibc cannot encode the NEC and
// IBM characters back, so no encoder takes part.
std::string ExpectedBytes(const TJapaneseFixture& fixture, std::uint8_t code) {
  std::u16string text;
  std::vector<std::pair<std::u16string, std::string>> decoded{{u"", ""}};
  for (const std::string& line : fixture.lines) {
    const cli::TConversion utf8 = cli::TIconv("UTF-8", fixture.decoder).TryConvert(line);
    EXPECT_EQ(utf8.stoppedAt, std::string_view::npos) << fixture.name << " cannot decode " << line;
    decoded.emplace_back(cli::Utf8ToUtf16(utf8.out), line);
    text += decoded.back().first;
  }
  std::string expected;
  units::ForEachLine(std::u16string_view(ApplyOperation(text, code)), [&](std::u16string_view line) {
    for (const auto& [units, bytes] : decoded) {
      if (line == units) return void(expected += bytes);
      if (line == units + u"\r\n") return void(expected += bytes + "\r\n");
    }
    ADD_FAILURE() << "a line that is not in the text";
  });
  return expected;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

TEST(JapaneseBytes, EveryOperationIsThePluginsOnTheDecodedTextByteForByte) {
  for (const TJapaneseFixture& fixture : kFixtures) {
    const std::string input = Joined(fixture.lines);
    for (std::uint8_t code = 1; code <= 6; ++code) {
      const auto result = RunTool({std::to_string(code), "--encoding", fixture.name}, input);
      EXPECT_EQ(result.exitCode, 0) << fixture.name << " " << int(code) << result.err;
      EXPECT_EQ(result.out, ExpectedBytes(fixture, code)) << fixture.name << " " << int(code);
    }
  }
}

// --lines edits the bytes of its lines too: the full-width-space lines are
// emptied, and a full-width space read from a trail byte (line 7) is not.
TEST(JapaneseBytes, LinesKeepsEveryByteOutsideTheEdit) {
  for (const TJapaneseFixture& fixture : kFixtures) {
    std::vector<std::string> lines = fixture.lines;
    const std::string input = Joined(lines);
    lines[4] = lines[5] = "\r\n";  // the two full-width-space lines
    const auto result = RunTool({"empty-whitespace", "--lines", "5:7", "--encoding", fixture.name}, input);
    EXPECT_EQ(result.exitCode, 0) << fixture.name << result.err;
    EXPECT_EQ(result.out, Joined(lines)) << fixture.name;
  }
}

// Without --encoding: what the bytes are decides, and --check names it.
TEST(JapaneseBytes, FoundFromTheBytesWhenNoEncodingIsNamed) {
  const std::string sentence = "これは日本語の文章です。全角空白の行が続きます。";
  struct TCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> args;
    const char* checkedAs;  // nullptr: --check says nothing
    std::string emptied;    // operation 6's result; empty: refused
  };
  const std::string cp932 = cli::TIconv("CP932", "UTF-8").Convert(sentence);
  const std::string eucJp = cli::TIconv("EUC-JP", "UTF-8").Convert(sentence);
  const TCase cases[] = {
      {"cp932", cp932 + "\r\n\x81\x40\r\n\x87\x90\r\n", {}, "cp932", cp932 + "\r\n\r\n\x87\x90\r\n"},
      {"EUC-JP", eucJp + "\r\n\xA1\xA1\r\n", {}, "EUC-JP", eucJp + "\r\n\r\n"},
      {"cp932 only (81 is no EUC-JP byte)", "\x81\x40\r\n", {}, "cp932", "\r\n"},
      {"EUC-JP only (A1 FE has no cp932 trail)", "\xA1\xFE\r\n\xA1\xA1\r\n", {}, "EUC-JP", "\xA1\xFE\r\n\r\n"},
      // 基本形 is well formed as cp932 too (half-width kana and a user-defined
      // character) and too short for the statistical detector to name either:
      // a guess, which the A1 A1 line would turn into output.
      {"short EUC-JP, well formed as cp932 too", "\xB4\xF0\xCB\xDC\xB7\xC1\r\n\xA1\xA1\r\n", {}, "EUC-JP", ""},
      {"--encoding overrides", eucJp + "\r\n\xA1\xA1\r\n", {"--encoding", "cp932"}, nullptr,
       eucJp + "\r\n\xA1\xA1\r\n"},
      {"UTF-8 stays UTF-8", "\xE3\x80\x80\r\n", {}, nullptr, "\r\n"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string file = dir.File("text.txt");
    WriteBytes(file, c.bytes);
    const auto result = RunTool(Args({"6", file}, c.args));
    EXPECT_EQ(result.exitCode, c.emptied.empty() ? 2 : 0) << c.label << result.err;
    EXPECT_EQ(result.out, c.emptied) << c.label;
    const auto check = RunTool(Args({"collapse", "--check", file}, c.args));
    EXPECT_EQ(check.exitCode, 0) << c.label;
    EXPECT_EQ(check.err, c.checkedAs ? "gapwright: " + file + ": checked as " + c.checkedAs + "\n" : "") << c.label;
  }
}

// Bytes well formed in both cp932 and EUC-JP that the detector names
// neither are a guess, which must not change the output: empty-whitespace
// empties a line of spaces, tabs and A1 A1 pairs ending in CR LF in EUC-JP
// (U+3000) and keeps it in cp932 (two half-width katakana), so such a line
// is refused, naming it, with nothing written; where the readings agree the
// text is edited as before. Files and pipes alike.
TEST(JapaneseBytes, AGuessThatWouldChangeTheOutputIsRefused) {
  struct TCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> args;
    std::string out;   // empty with refusedLine set
    int refusedLine;   // 0: edited
  };
  const std::string issue = "a\r\n\xA1\xA1\r\nb\r\n";
  const std::string kanji = "\xB4\xF0\xCB\xDC\xB7\xC1\r\n";  // 基本形 in EUC-JP, katakana and more in cp932
  const TCase cases[] = {
      {"an A1 A1 line", issue, {"empty-whitespace"}, "", 2},
      {"operations 1 to 5 read alike", issue, {"collapse"}, issue, 0},
      {"limit reads alike", "a\r\n\xA1\xA1\r\n\r\n\r\nb\r\n", {"limit", "--max", "1"}, "a\r\n\xA1\xA1\r\n\r\nb\r\n", 0},
      {"cp932 given keeps the line", issue, {"6", "--encoding", "cp932"}, issue, 0},
      {"EUC-JP given empties it", issue, {"6", "--encoding", "EUC-JP"}, "a\r\n\r\nb\r\n", 0},
      {"no A1 A1 line", kanji + " \t\r\nz\r\n", {"6"}, kanji + "\r\nz\r\n", 0},
      {"A1 A1 with other bytes", kanji + "\xA1\xA1\xB4\xF0\r\n", {"6"}, kanji + "\xA1\xA1\xB4\xF0\r\n", 0},
      {"A1 A1 line ending in LF alone", "a\n\xA1\xA1\nb\n", {"6"}, "a\n\xA1\xA1\nb\n", 0},
      {"A1 A1 line outside the range", issue + " \r\n", {"6", "--lines", "3:4"}, issue + "\r\n", 0},
      {"A1 A1 line inside the range", issue + " \r\n", {"6", "--lines", "2:2"}, "", 2},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string file = dir.File("text.txt");
    WriteBytes(file, c.bytes);
    for (const bool pipe : {false, true}) {
      const auto result = pipe ? clitest::RunPiped(c.args, c.bytes) : RunTool(Args(c.args, {file}));
      const std::string label = std::string(c.label) + (pipe ? ", pipe" : ", file");
      EXPECT_EQ(result.out, c.out) << label;
      if (c.refusedLine == 0) {
        EXPECT_EQ(result.exitCode, 0) << label << result.err;
        EXPECT_EQ(result.err, "") << label;
        continue;
      }
      EXPECT_EQ(result.exitCode, 2) << label;
      EXPECT_THAT(result.err, HasSubstr(" line " + std::to_string(c.refusedLine) + " ")) << label;
      EXPECT_THAT(result.err, HasSubstr("give --encoding cp932 or --encoding EUC-JP\n")) << label;
      EXPECT_EQ(ReadBytes(file), c.bytes) << label;
    }
  }
}

// On a pipe, the line that the readings edit differently may come after
// output went out: the stream stops before that line, as at a byte that does
// not decode, with what went out before staying out. By name, nothing.
TEST(JapaneseBytes, AGuessedStreamStopsBeforeTheLineThatWouldDiffer) {
  std::string text = "\xB4\xF0\xCB\xDC\xB7\xC1\r\n";
  while (text.size() < (std::size_t{3} << 20)) text += "plain words on a line of their own\r\n";
  const std::size_t line = text.size();
  text += "\xA1\xA1\r\nz\r\n";
  const auto piped = clitest::RunPiped({"empty-whitespace"}, text);
  EXPECT_EQ(piped.exitCode, 2);
  EXPECT_THAT(piped.err, HasSubstr("give --encoding cp932 or --encoding EUC-JP"));
  EXPECT_GE(piped.out.size(), std::size_t{1} << 20) << "the stream went on before the line";
  EXPECT_LE(piped.out.size(), line);
  EXPECT_TRUE(text.compare(0, piped.out.size(), piped.out) == 0);
  TTempDir dir;
  WriteBytes(dir.File("text.txt"), text);
  const auto named = RunTool({"empty-whitespace", dir.File("text.txt")});
  EXPECT_EQ(named.exitCode, 2);
  EXPECT_EQ(named.out, "");
}

struct TRefusal {
  const char* label;
  std::string bytes;
  std::vector<std::string> args;
  std::vector<std::string> message;  // parts of the message
};

// Text that is not what it seems stops the run: exit 2, the file untouched.
TEST(NotWhatItSeems, RefusedWithTheEncodingToGive) {
  const TRefusal cases[] = {
      {"UTF-16LE without a mark", "a\0\r\0\n\0\r\0\n\0b\0"s, {}, {"NUL byte at byte offset 1", "--encoding UTF-16LE"}},
      {"UTF-16BE without a mark", "\0a\0\n\0\n\0\n"s, {}, {"byte offset 0", "--encoding UTF-16BE"}},
      {"UTF-32LE without a mark", "a\0\0\0\n\0\0\0\n\0\0\0"s, {}, {"--encoding UTF-32LE"}},
      {"UTF-32BE without a mark", "\0\0\0a\0\0\0\n"s, {}, {"--encoding UTF-32BE"}},
      {"NUL in valid cp932", "\x81\x40\n\n\0\n"s, {}, {"byte offset 4", "give --encoding"}},
      {"none of UTF-8, cp932, EUC-JP", "ab\n\n\x80\xFF"s, {}, {"invalid UTF-8 at byte offset 4", "--encoding"}},
      {"iconv encoding that does not convert back", "\n\n\xAD\xF0\r\n"s, {"--encoding", "EUC-JP-MS"},
       {"U+2252 (AD F0)", "A2 E2", "byte offset 2", "--encoding cp932 or EUC-JP", "UTF-8"}},
      {"iconv encoding, second byte differs", "\n\n\x87\x90\r\n"s, {"--encoding", "IBM943"},
       {"U+2252 (87 90)", "81 E0", "byte offset 2"}},
  };
  for (const TRefusal& c : cases) {
    TTempDir dir;
    const std::string file = dir.File("text.txt");
    WriteBytes(file, c.bytes);
    const auto result = RunTool(Args({"collapse", "-i", file}, c.args));
    EXPECT_EQ(result.exitCode, 2) << c.label;
    for (const std::string& part : c.message) EXPECT_THAT(result.err, HasSubstr(part)) << c.label;
    EXPECT_THAT(result.err, HasSubstr(file + ": ")) << c.label;
    EXPECT_EQ(ReadBytes(file), c.bytes) << c.label;
  }
}

// A pipe that wrote nothing before its detection window is told as the
// same file by name, also when the window reaches past a MiB.
TEST(NotWhatItSeems, APipeGetsTheFilesWordsPastAMiB) {
  std::string text;
  while (text.size() < (std::size_t{2} << 20)) text += "\x4C\x88\r\0\n\0"s;  // U+884C CR LF, UTF-16LE
  TTempDir dir;
  WriteBytes(dir.File("text.txt"), text);
  const auto named = RunTool({"collapse", dir.File("text.txt")});
  const auto piped = clitest::RunPiped({"collapse"}, text);
  EXPECT_EQ(named.exitCode, 2);
  EXPECT_THAT(named.err, HasSubstr("NUL byte at byte offset 3: most likely UTF-16LE"));
  EXPECT_EQ(piped.exitCode, 2);
  EXPECT_EQ(piped.err, "gapwright: <stdin>: " + named.err.substr(named.err.find("NUL byte")));
  EXPECT_EQ(piped.out, "");
}

std::string Utf32(std::u32string_view text, bool bigEndian) {
  std::string bytes;
  for (char32_t c : text) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(c >> (8 * (bigEndian ? 3 - i : i)));
  }
  return bytes;
}

// UTF-32 marks come before UTF-16 ones (FF FE 00 00 starts both), and
// --encoding UTF-8 still edits text that holds NUL.
TEST(NotWhatItSeems, EditedAsWhatTheMarkOrTheNameSays) {
  const std::u32string text = U"a\r\n\r\n\r\n\u3000\r\n", collapsed = U"a\r\n\r\n\u3000\r\n";
  struct TCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> args;
    std::string collapsed;
  };
  const TCase cases[] = {
      {"UTF-32LE mark", "\xFF\xFE\0\0"s + Utf32(text, false), {}, "\xFF\xFE\0\0"s + Utf32(collapsed, false)},
      {"UTF-32BE mark", "\0\0\xFE\xFF"s + Utf32(text, true), {}, "\0\0\xFE\xFF"s + Utf32(collapsed, true)},
      {"UTF-32 named, LE mark", "\xFF\xFE\0\0"s + Utf32(text, false), {"--encoding", "utf-32"},
       "\xFF\xFE\0\0"s + Utf32(collapsed, false)},
      {"UTF-32 named, no mark", Utf32(text, true), {"--encoding", "UTF-32"}, Utf32(collapsed, true)},
      {"UTF-8 named, NUL", "a\0b\n\n\n\0c"s, {"--encoding", "UTF-8"}, "a\0b\n\r\n\0c"s},
  };
  for (const TCase& c : cases) {
    const auto result = RunTool(Args({"collapse"}, c.args), c.bytes);
    EXPECT_EQ(result.exitCode, 0) << c.label << result.err;
    EXPECT_EQ(result.out, c.collapsed) << c.label;
  }
}

// The built tool loads simdjson for the UTF-8 check of a text longer than
// the check's head, and not at all for a run that checks nothing.
TEST(Utf8Check, TheToolLoadsSimdjsonOnlyWhenItChecks) {
  struct TCase {
    const char* label;
    std::vector<std::string> args;
    std::string input;
    bool loads;
  };
  const TCase cases[] = {
      {"a long UTF-8 text", {"collapse"}, std::string(4096, 'a') + "\n\n\n", true},
      {"--version", {"--version"}, "", false},
  };
  for (const TCase& c : cases) {
    clitest::TToolLaunch launch;
    launch.args = c.args;
    launch.input = c.input;
    launch.environment = {"LD_DEBUG=files"};
    const auto result = RunTool(launch);
    EXPECT_EQ(result.exitCode, 0) << c.label << result.err;
    const bool loaded = result.err.find("calling init: ") != std::string::npos &&
                        result.err.find("/libsimdjson.so") != std::string::npos;
    EXPECT_EQ(loaded, c.loads) << c.label;
  }
}

}  // namespace
