// --lines: the range's parsing, and the operation on lines A to B through
// the plug-in's command, whole and as the text arrives.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "BlankLineOperations.h"
#include "LineSplit.h"
#include "RandomText.h"
#include "StandIn.h"
#include "edit/BlankRunLimit.h"
#include "edit/StreamSink.h"
#include "edit/WholeTextEdit.h"
#include "encoding/Utf.h"
#include "lines/LineRange.h"
#include "lines/LineRangeStream.h"
#include "support/Threads.h"

namespace {

using namespace std::string_literals;

TEST(LineRange, ParsesAColonPair) {
  struct TCase {
    const char* text;
    bool valid;
    std::int32_t first, last;
  };
  const TCase cases[] = {
      {"1:1", true, 1, 1},       {"3:12", true, 3, 12},  {"2:99999999999999999999", true, 2, INT32_MAX},
      {"0:2", false, 0, 0},      {"3:2", false, 0, 0},   {"3", false, 0, 0},
      {":3", false, 0, 0},       {"1:", false, 0, 0},    {"-1:2", false, 0, 0},
      {"1:2:3", false, 0, 0},    {" 1:2", false, 0, 0},
  };
  for (const TCase& c : cases) {
    const auto range = cli::ParseLineRange(c.text);
    ASSERT_EQ(range.has_value(), c.valid) << c.text;
    if (range) {
      EXPECT_EQ(range->first, c.first) << c.text;
      EXPECT_EQ(range->last, c.last) << c.text;
    }
  }
}

// Lines first..last (1-based) of text, as offsets; past the end is empty.
std::pair<std::size_t, std::size_t> LineSpan(std::u16string_view text, int first, int last) {
  std::size_t begin = text.size(), end = text.size(), start = 0;
  int line = 1;
  units::ForEachLine(text, [&](std::u16string_view l) {
    if (line == first) begin = start;
    start += l.size();
    if (line == last) end = start;
    ++line;
  });
  return {std::min(begin, end), end};
}

// Through the plug-in's command on the simulated editor, the lines come out
// as the operation makes them of the selected text alone, in UTF-16 and in
// UTF-8 (whole or handed on as each piece is done), whether they go through
// the editor at once or in pieces (1 and 5: a cut after nearly every
// non-blank line).
TEST(LineRangeEdit, EqualsTheOperationOnTheSelectedLines) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    std::u16string text = testsupport::RandomText(rng, 24);
    std::replace(text.begin(), text.end(), u'\0', u'x');  // the host reads text up to U+0000
    const int lines = static_cast<int>(std::count_if(text.begin(), text.end(), [](char16_t u) { return u == u'\n' || u == u'\r'; })) + 2;
    const int first = std::uniform_int_distribution<int>(1, lines)(rng);
    const int last = std::uniform_int_distribution<int>(first, lines + 1)(rng);
    const auto [begin, end] = LineSpan(text, first, last);
    for (std::uint8_t code = 1; code <= 6; ++code) {
      const std::u16string expected = text.substr(0, begin) +
                                      ApplyOperation(text.substr(begin, end - begin), code) +
                                      text.substr(end);
      for (const std::size_t pieceUnits : {cli::TLineRangeEdit::kPieceUnits, std::size_t{1}, std::size_t{5}}) {
        const cli::TLineRangeEdit edit({code, 0}, {first, last}, pieceUnits);
        ASSERT_EQ(edit.Apply(std::u16string_view(text)), expected)
            << "code " << int(code) << " lines " << first << ":" << last << " pieces " << pieceUnits << " case " << i;
        const std::string utf8 = cli::Utf16ToUtf8(text);
        std::string emitted;
        edit.Emit(utf8, [&emitted](std::string_view part) { emitted += part; });
        for (const std::string& result : {edit.Apply(std::string_view(utf8)), emitted}) {
          ASSERT_EQ(result, cli::Utf16ToUtf8(expected))
              << "UTF-8, code " << int(code) << " lines " << first << ":" << last << " pieces " << pieceUnits
              << " case " << i;
        }
      }
    }
    const cli::TLineRangeEdit limit({cli::TOperation::kLimitCode, 1}, {first, last});
    ASSERT_EQ(limit.Apply(std::u16string_view(text)),
              text.substr(0, begin) + cli::LimitBlankRuns<char16_t>(text.substr(begin, end - begin), 1) +
                  text.substr(end));
  }
}

// Lines are found by counting line ends a block of 4096 units at a time on
// long texts: a range starting or ending anywhere, a CR LF cut by a block's
// end included, still takes exactly its lines.
TEST(LineRangeEdit, FindsItsLinesInLongTexts) {
  std::mt19937 rng(12);
  std::u16string text;
  while (text.size() < 20000) text += testsupport::RandomText(rng, 40);
  std::replace(text.begin(), text.end(), u'\0', u'x');
  const int lines = static_cast<int>(std::count_if(text.begin(), text.end(), [](char16_t u) { return u == u'\n' || u == u'\r'; }));
  for (int i = 0; i < 40; ++i) {
    const int first = std::uniform_int_distribution<int>(1, lines)(rng);
    const int last = std::uniform_int_distribution<int>(first, lines + 1)(rng);
    const auto [begin, end] = LineSpan(text, first, last);
    const std::u16string expected = text.substr(0, begin) +
                                    cli::LimitBlankRuns<char16_t>(text.substr(begin, end - begin), 1) +
                                    text.substr(end);
    const cli::TLineRangeEdit limit({cli::TOperation::kLimitCode, 1}, {first, last});
    ASSERT_EQ(limit.Apply(std::u16string_view(text)), expected) << "lines " << first << ":" << last;
    ASSERT_EQ(limit.Apply(std::string_view(cli::Utf16ToUtf8(text))), cli::Utf16ToUtf8(expected))
        << "UTF-8, lines " << first << ":" << last;
    std::string emitted;
    limit.Emit(std::string_view(cli::Utf16ToUtf8(text)), [&emitted](std::string_view piece) { emitted += piece; });
    ASSERT_EQ(emitted, cli::Utf16ToUtf8(expected)) << "UTF-8 handed on in pieces, lines " << first << ":" << last;
  }
}

// Read in parts of any size, the lines come out as the whole-text edit above
// makes them: pieces cut at the same places (also on threads), a line that
// no operation changes passed on unheld (here from one byte on), the range's
// ends and a CR LF cut by a part's end anywhere; and it tells whether the
// text changed.
TEST(LineRangeStream, EqualsTheWholeTextEdit) {
  std::mt19937 rng(13);
  auto pick = [&rng](std::size_t top) { return std::uniform_int_distribution<std::size_t>(0, top)(rng); };
  const std::size_t pieceUnits[] = {1, 5, 64, cli::TLineRangeEdit::kPieceUnits};
  const std::size_t longLines[] = {1, 3, cli::TLineRangeStream::kLongLine};
  for (int i = 0; i < 600; ++i) {
    std::u16string text16;
    // Every tenth text is long: blocks of line ends counted, many pieces.
    const std::size_t size = i % 10 == 0 ? 20000 : 1;
    while (text16.size() < size) text16 += testsupport::RandomText(rng, 30);
    std::replace(text16.begin(), text16.end(), u'\0', u'x');
    const std::string text = cli::Utf16ToUtf8(text16);
    const auto lines = static_cast<std::int32_t>(std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; })) + 2;
    const auto first = static_cast<std::int32_t>(1 + pick(lines - 1));
    const auto last = static_cast<std::int32_t>(first + pick(lines + 1 - first));
    const cli::TOperation op{static_cast<std::uint8_t>(1 + i % 6), 0};
    const std::size_t units = pieceUnits[pick(3)];
    const std::size_t longLine = longLines[pick(2)];
    const std::string expected = cli::TLineRangeEdit(op, {first, last}, units).Apply(std::string_view(text));
    std::string out;
    cli::TStringSink sink(out);
    cli::TLineRangeStream stream(op, {first, last}, sink, units, longLine);
    const std::size_t maxPart = i % 10 == 0 ? 9000 : 7;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t part = std::min(1 + pick(maxPart - 1), text.size() - at);
      stream.Write(std::string_view(text).substr(at, part));
      at += part;
    }
    stream.Finish();
    ASSERT_EQ(out, expected) << "code " << int(op.code) << " lines " << first << ":" << last << " pieces " << units
                             << " long line " << longLine << " case " << i;
    ASSERT_EQ(stream.Changed(), out != text) << "case " << i;
  }
}

// A NUL inside the range is refused also in a line passed on unheld, and a
// failure inside the command reaches the reader.
TEST(LineRangeStream, RefusesWhatTheWholeTextEditRefuses) {
  struct TCase {
    const char* label;
    std::string text;
    std::size_t longLine;
  };
  const TCase cases[] = {
      {"NUL in a piece", "a\n\n\nb\0c\n\n\nd\n"s, cli::TLineRangeStream::kLongLine},
      {"NUL in a long kept line", "a\n\n\nlong b\0c\n\n\nd\n"s, 2},
  };
  for (const TCase& c : cases) {
    std::string out;
    cli::TStringSink sink(out);
    cli::TLineRangeStream stream({opCollapseBlankRuns, 0}, {1, 7}, sink, 1, c.longLine);
    EXPECT_THROW(
        {
          stream.Write(c.text);
          stream.Finish();
        },
        std::runtime_error)
        << c.label;
  }
  standin::SetMenuCreationFails(true);  // a single piece runs on this thread
  std::string out;
  cli::TStringSink sink(out);
  cli::TLineRangeStream stream({opCollapseBlankRuns, 0}, {1, 4}, sink);
  EXPECT_THROW(
      {
        stream.Write("a\r\n\r\n\r\nb\r\n");
        stream.Finish();
      },
      std::runtime_error);
  standin::Reset();
}

// The editor's text ends at U+0000, so a NUL inside the range is refused
// rather than leaving the lines after it unprocessed.
TEST(LineRangeEdit, RefusesANulCharacterInsideTheRange) {
  const std::u16string text = u"a\r\n\r\n\r\nb\0c\r\n\r\n\r\nd\r\n"s;
  const cli::TLineRangeEdit inside({opCollapseBlankRuns, 0}, {1, 7});
  EXPECT_THROW(inside.Apply(std::u16string_view(text)), std::runtime_error);
  const cli::TLineRangeEdit before({opCollapseBlankRuns, 0}, {1, 3});
  EXPECT_EQ(before.Apply(std::u16string_view(text)), u"a\r\n\r\nb\0c\r\n\r\n\r\nd\r\n"s);
}

// A run that fails inside the command (here: no menu can be shown, so
// nothing is chosen) must not hand on a text the operation did not make.
TEST(LineRangeEdit, ReportsACommandThatDidNotComplete) {
  const std::u16string text = u"a\r\n\r\n\r\nb\r\n";
  const cli::TLineRangeEdit edit({opCollapseBlankRuns, 0}, {1, 4});
  standin::SetMenuCreationFails(true);
  EXPECT_THROW(edit.Apply(std::u16string_view(text)), std::runtime_error);
  standin::Reset();
  EXPECT_EQ(edit.Apply(std::u16string_view(text)), u"a\r\n\r\nb\r\n");
}

}  // namespace
