// The tool's library: strict UTF validation, `limit`, line ranges.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "BlankLineOperations.h"
#include "BlankRunLimit.h"
#include "LineRange.h"
#include "LineRangeStream.h"
#include "LineSplit.h"
#include "RandomText.h"
#include "StreamSink.h"
#include "TextPieces.h"
#include "StandIn.h"
#include "Utf.h"

namespace {

using cli::kAllValid;
using namespace std::string_literals;

struct TUtf8Case {
  const char* label;
  std::string bytes;
  std::size_t badAt;
};

TEST(Utf8Validation, FindsTheFirstIllFormedSequence) {
  const TUtf8Case cases[] = {
      {"ascii", "plain text\r\n", kAllValid},
      {"japanese and U+3000", "\xE7\xA9\xBA\xE3\x80\x80\xE8\xA1\x8C", kAllValid},
      {"largest code point", "\xF4\x8F\xBF\xBF", kAllValid},
      {"last BMP before surrogates", "\xED\x9F\xBF", kAllValid},
      {"overlong slash", "ab\xC0\xAF", 2},
      {"overlong three bytes", "\xE0\x80\xAF", 0},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0},
      {"surrogate", "a\xED\xA0\x80", 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"lead byte F5", "\xF5\x80\x80\x80", 0},
      {"stray continuation", "abcdefgh\x80", 8},
      {"truncated at the end", "abc\xE3\x81", 3},
      {"truncated by a new sequence", "\xE3\x81\xE3\x81\x82", 0},
      {"bad byte after eight ascii", "12345678\xFF", 8},
  };
  for (const TUtf8Case& c : cases) {
    EXPECT_EQ(cli::FindInvalidUtf8(c.bytes), c.badAt) << c.label;
  }
}

// The vector check must agree with the byte-wise one on every kind of fault
// and at every position in its 32-byte blocks; so must the check in stretches.
TEST(Utf8Validation, VectorCheckAgreesWithByteWiseCheck) {
  const std::string pieces[] = {"a", "\n", "\xC3\xA9", "\xE3\x80\x80", "\xF0\x9F\x98\x80",
                                "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80"};
  std::mt19937 rng(3);
  auto pick = [&rng](int top) { return std::uniform_int_distribution<int>(0, top)(rng); };
  for (int i = 0; i < 5000; ++i) {
    std::string bytes;
    const int count = pick(40);
    for (int j = 0; j < count; ++j) bytes += pieces[pick(7)];
    // Most inputs get one random byte somewhere, or lose their last byte.
    const int fault = pick(3);
    if (fault == 1 && !bytes.empty()) bytes[pick(static_cast<int>(bytes.size()) - 1)] = static_cast<char>(pick(255));
    if (fault == 2 && !bytes.empty()) bytes.pop_back();
    ASSERT_EQ(cli::FindInvalidUtf8(bytes), cli::FindInvalidUtf8ByteWise(bytes)) << testing::PrintToString(bytes);
    // Split at line feeds, the stretches give the first fault of the whole.
    ASSERT_EQ(cli::FindInvalidUtf8(bytes, 4), cli::FindInvalidUtf8ByteWise(bytes)) << testing::PrintToString(bytes);
  }
}

TEST(Utf16Validation, FindsUnpairedSurrogates) {
  EXPECT_EQ(cli::FindUnpairedSurrogate(u"a\U0001F600b"), kAllValid);
  EXPECT_EQ(cli::FindUnpairedSurrogate(std::u16string{u'a', char16_t(0xD800)}), 1u);
  EXPECT_EQ(cli::FindUnpairedSurrogate(std::u16string{char16_t(0xDC00), u'a'}), 0u);
  EXPECT_EQ(cli::FindUnpairedSurrogate(std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}), 0u);
}

TEST(UtfConversion, RoundTripsEveryPlane) {
  const std::u16string text = u"a\u00E9\u3000\u7A7A\U0001F600\r\n";
  const std::string utf8 = cli::Utf16ToUtf8(text);
  EXPECT_EQ(utf8, "a\xC3\xA9\xE3\x80\x80\xE7\xA9\xBA\xF0\x9F\x98\x80\r\n");
  EXPECT_EQ(cli::Utf8ToUtf16(utf8), text);
}

// Valid UTF-8 only reaches the conversion. Runs of ASCII of every length
// (the vector widening takes 16 bytes at a time and stops at the first byte
// above 0x7F) between sequences of every length, from the first and last
// code points of each length.
TEST(UtfConversion, ConvertsRandomTextsOfEverySequenceLength) {
  std::mt19937 random(11);
  const char32_t points[] = {0x7F, 0x80, 0x7FF, 0x800, 0x3000, 0x7A7A, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    const int sequences = static_cast<int>(random() % 8);
    for (int k = 0; k <= sequences; ++k) {
      text.append(random() % 40, static_cast<char16_t>(u'!' + random() % 90));
      if (k == sequences) break;
      const char32_t c = points[random() % std::size(points)];
      if (c < 0x10000) {
        text.push_back(static_cast<char16_t>(c));
      } else {
        text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      }
    }
    const std::string utf8 = cli::Utf16ToUtf8(text);
    ASSERT_EQ(cli::FindInvalidUtf8ByteWise(utf8), kAllValid);
    ASSERT_EQ(cli::Utf8ToUtf16(utf8), text) << testing::PrintToString(utf8);
  }
}

struct TLimitCase {
  const char* label;
  std::string text;
  std::size_t max;
  std::string expected;
};

TEST(LimitBlankRuns, KeepsTheFirstLinesOfEveryRun) {
  const TLimitCase cases[] = {
      {"empty text", "", 1, ""},
      {"no blank line", "a\nb", 0, "a\nb"},
      {"max 0 deletes every blank line", "\n \na\n\t\n", 0, "a\n"},
      {"max 1", "a\n\n\nb\n", 1, "a\n\nb\n"},
      {"kept lines stay untouched", "a\r\n \r\n\t\r\n\r\nb", 2, "a\r\n \r\n\t\r\nb"},
      {"run at the start, CR lines", "\r\r\rx", 1, "\rx"},
      {"run at the end without terminator", "a\n\n  ", 1, "a\n\n"},
      {"every run", "\n\na\n\n\nb\n\n\n", 1, "\na\n\nb\n\n"},
      {"runs shorter than max", "a\n\n\nb\n\n", 3, "a\n\n\nb\n\n"},
      {"U+3000 is not blank", "a\n\xE3\x80\x80\n\n\n", 1, "a\n\xE3\x80\x80\n\n"},
      {"CR LF is one terminator", "a\r\n\r\n\r\n", 1, "a\r\n\r\n"},
  };
  for (const TLimitCase& c : cases) {
    EXPECT_EQ(cli::LimitBlankRuns<char>(c.text, c.max), c.expected) << c.label;
  }
}

TEST(LimitBlankRuns, ZeroIsDeleteAndLargeIsIdentity) {
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    const std::u16string text = testsupport::RandomText(rng);
    EXPECT_EQ(cli::LimitBlankRuns<char16_t>(text, 0), ApplyOperation(text, opDeleteBlankLines));
    EXPECT_EQ(cli::LimitBlankRuns<char16_t>(text, 100), text);
  }
}

// The edit hands its result on while it makes it (files, -i): put together,
// the pieces are the whole text's result, for UTF-8 and for bytes with
// another full-width space, and a run that grows past the gathering block
// comes out whole.
TEST(WholeTextEdit, EmittedPiecesAreTheWholeTextsResult) {
  std::mt19937 rng(5);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back(cli::Utf16ToUtf8(testsupport::RandomText(rng, 30)));
  texts.push_back("a\r\n" + std::string(3 << 20, '\n') + "b");
  for (const std::string& text : texts) {
    for (std::uint8_t code = 0; code <= 6; ++code) {
      const cli::TWholeTextEdit edit({code, 1});
      std::string joined;
      edit.Emit(text, [&](std::string_view piece) { joined += piece; });
      ASSERT_EQ(joined, edit.Apply(text)) << "code " << int(code);
      joined.clear();
      std::string expected;
      edit.ApplyTo(text, "\x81\x40", expected);
      edit.Emit(text, "\x81\x40", [&](std::string_view piece) { joined += piece; });
      ASSERT_EQ(joined, expected) << "code " << int(code);
    }
  }
}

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
