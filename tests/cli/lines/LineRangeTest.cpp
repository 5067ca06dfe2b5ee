// --lines: the range's parsing, and the operation on lines A to B by the
// tool's forward walk, held against the plug-in's own command on the
// simulated host, as the text arrives in parts and whole.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "LineSplit.h"
#include "PluginCommand.h"
#include "RandomText.h"
#include "edit/BlankRunLimit.h"
#include "edit/CodeUnits.h"
#include "edit/StreamSink.h"
#include "edit/WholeTextEdit.h"
#include "lines/LineRange.h"
#include "lines/LineRangeWalk.h"

namespace {

using namespace std::string_literals;
using testing::HasSubstr;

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

// A text in one of the encodings the walk takes as bytes, each UTF-16 unit
// written on its own, so that parts can be cut between any two characters.
// cp932-like: U+3000 as 81 40, other units above 0x7F as a two-byte character.
struct TEncoding {
  const char* name;
  cli::TUnitLayout layout;
  std::string_view fullWidthSpace;
  std::string (*encodeUnit)(char16_t unit);
};

std::string Utf8Unit(char16_t u) {
  if (u < 0x80) return std::string(1, static_cast<char>(u));
  if (u < 0x800) return {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
  return {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
          static_cast<char>(0x80 | (u & 0x3F))};
}

std::string Cp932Unit(char16_t u) {
  if (u == u'\u3000') return "\x81\x40";
  if (u < 0x80) return std::string(1, static_cast<char>(u));
  return {static_cast<char>(0x82 + u % 30), static_cast<char>(0x9F + (u >> 4) % 90)};
}

std::string Utf16LEUnit(char16_t u) { return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)}; }
std::string Utf16BEUnit(char16_t u) { return {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)}; }

const TEncoding kEncodings[] = {
    {"UTF-8", cli::TUnitLayout::Bytes, cli::TByteUnits::kFullWidthSpace, Utf8Unit},
    {"cp932", cli::TUnitLayout::Bytes, "\x81\x40", Cp932Unit},
    {"UTF-16LE", cli::TUnitLayout::Utf16LE, cli::TUtf16LEUnits::kFullWidthSpace, Utf16LEUnit},
    {"UTF-16BE", cli::TUnitLayout::Utf16BE, cli::TUtf16BEUnits::kFullWidthSpace, Utf16BEUnit}};

struct TBytes {
  std::string bytes;
  std::vector<bool> starts;  // starts[i]: a character starts at byte i (and at the end)
};

TBytes Encode(std::u16string_view text, const TEncoding& encoding) {
  TBytes out;
  for (char16_t u : text) {
    const std::string unit = encoding.encodeUnit(u);
    out.starts.push_back(true);
    out.starts.insert(out.starts.end(), unit.size() - 1, false);
    out.bytes += unit;
  }
  out.starts.push_back(true);
  return out;
}

// The walk fed in parts of 1 to maxPart bytes, each cut before a character,
// the unused rest of each part given again in front of the next, as the
// stream editor does.
std::string FedInParts(cli::TForwardWalk& walk, const TBytes& text, std::mt19937& rng, std::size_t maxPart) {
  std::string out;
  cli::TStringSink sink(out);
  std::string pending;
  for (std::size_t at = 0; at < text.bytes.size();) {
    std::size_t next = std::min(text.bytes.size(), at + std::uniform_int_distribution<std::size_t>(1, maxPart)(rng));
    while (!text.starts[next]) ++next;
    pending.append(text.bytes, at, next - at);
    at = next;
    pending.erase(0, walk.Feed(pending, false, sink));
  }
  walk.Feed(pending, true, sink);
  return out;
}

// Lines first..last (1-based) of text as offsets, as the editor counts
// them; past the end: empty at the end.
std::pair<std::size_t, std::size_t> LineSpan(std::u16string_view text, std::int32_t first, std::int32_t last) {
  std::size_t begin = text.size(), end = text.size(), start = 0;
  std::int32_t line = 1;
  units::ForEachLine(text, [&](std::u16string_view l) {
    if (line == first) begin = start;
    start += l.size();
    if (line == last) end = start;
    ++line;
  });
  return {std::min(begin, end), end};
}

// What --lines must make of text: the plug-in's command on lines A to B,
// and for `limit`, which the plug-in does not have, its walk on those lines.
std::u16string Expected(std::u16string_view text, const cli::TOperation& op, std::int32_t first, std::int32_t last) {
  if (!op.IsLimit()) return clitest::CommandOnLines(text, op.code, first, last);
  const auto [begin, end] = LineSpan(text, first, last);
  return std::u16string(text.substr(0, begin)) + cli::LimitBlankRuns(text.substr(begin, end - begin), op.max) +
         std::u16string(text.substr(end));
}

// Every operation on random texts and ranges: the walk, fed in random parts
// (a CR LF, a full-width space, the range's first and last line cut
// anywhere), and the whole-text edit give the plug-in's result in UTF-8 and
// in cp932-like bytes, and tell whether the text changed. Ranges start and
// end anywhere: inside a run of blank lines, on a blank line, on one line,
// past the end. Every tenth text is long, so that line ends are counted a
// block at a time.
TEST(LineRangeWalk, IsThePluginsCommandOnTheSelectedLines) {
  if (clitest::kNoPluginCommand) GTEST_SKIP() << clitest::kNoPluginCommand;
  std::mt19937 rng(13);
  auto pick = [&rng](std::int32_t from, std::int32_t to) {
    return std::uniform_int_distribution<std::int32_t>(from, to)(rng);
  };
  for (int i = 0; i < 500; ++i) {
    const bool longText = i % 10 == 0;
    std::u16string text;
    while (text.size() < (longText ? 20000u : 1u)) text += testsupport::RandomText(rng, 30);
    std::replace(text.begin(), text.end(), u'\0', u'x');  // the editor's text ends at U+0000
    const auto lines = static_cast<std::int32_t>(
        std::count_if(text.begin(), text.end(), [](char16_t u) { return u == u'\n' || u == u'\r'; }) + 1);
    const std::int32_t first = pick(1, lines + 1);
    const std::int32_t last = pick(0, 9) == 0 ? INT32_MAX : pick(first, lines + 2);
    for (std::uint8_t code = 0; code <= 6; ++code) {
      const cli::TOperation op{code, static_cast<std::size_t>(pick(0, 2))};
      const std::u16string expected = Expected(text, op, first, last);
      const std::string label = "code " + std::to_string(code) + " lines " + std::to_string(first) + ":" +
                                std::to_string(last) + " case " + std::to_string(i);
      for (const TEncoding& encoding : kEncodings) {
        const TBytes bytes = Encode(text, encoding);
        const std::string want = Encode(expected, encoding).bytes;
        const auto walk = cli::MakeLineRangeWalk(op, {first, last}, encoding.layout, 0, encoding.fullWidthSpace);
        ASSERT_EQ(FedInParts(*walk, bytes, rng, longText ? 9000 : 7), want) << encoding.name << ", " << label;
        ASSERT_EQ(walk->Changed(), want != bytes.bytes) << encoding.name << ", " << label;
      }
    }
  }
}

// The plug-in's command cannot work on lines that hold U+0000, where the
// editor's text ends: the six operations refuse a NUL inside the range, a
// stream at its offset in the input after what went out before (however
// the text is cut), the whole text before anything goes out. `limit` and NUL outside the range pass.
TEST(LineRangeWalk, RefusesANulCharacterInsideTheRange) {
  struct TCase {
    const char* label;
    cli::TOperation op;
    cli::TLineRange range;
    std::string message;  // empty: no refusal
    std::string out;      // what went out, the rest included when nothing was refused
  };
  // Lines: "a", "", "", "b", "c\0", "", "", "d"; the walk's input starts at offset 3.
  const std::string first = "a\n\n\nb\n";
  const std::string second = "c\0\n\n\nd\n"s;
  const TCase cases[] = {
      {"inside", {2, 0}, {1, 9}, "NUL character (at byte offset 10)", "a\n\r\nb\n"},
      {"inside, the range starting at it", {2, 0}, {5, 5}, "NUL character (at byte offset 10)", first},
      {"before the range", {2, 0}, {6, 8}, "", first + "c\0\n\r\nd\n"s},
      {"after the range", {2, 0}, {1, 4}, "", "a\n\r\nb\n" + second},
      {"limit takes it", {cli::TOperation::kLimitCode, 1}, {1, 9}, "", "a\n\nb\nc\0\n\nd\n"s},
  };
  for (const TCase& c : cases) {
    std::string out;
    cli::TStringSink sink(out);
    const auto walk = cli::MakeLineRangeWalk(c.op, c.range, cli::TUnitLayout::Bytes, 3);
    std::string message;
    try {
      std::string pending = first;
      pending.erase(0, walk->Feed(pending, false, sink));
      walk->Feed(pending + second, true, sink);
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    if (c.message.empty()) {
      EXPECT_EQ(message, "") << c.label;
    } else {
      EXPECT_THAT(message, HasSubstr(c.message)) << c.label;
    }
    EXPECT_TRUE(out == c.out) << c.label << ": " << testing::PrintToString(out);

    // In one piece: the range starts within the text the walk is given.
    const auto whole = cli::MakeLineRangeWalk(c.op, c.range, cli::TUnitLayout::Bytes, 3);
    cli::TNullSink dropped;
    std::string wholeMessage;
    try {
      whole->Feed(first + second, true, dropped);
    } catch (const std::runtime_error& e) {
      wholeMessage = e.what();
    }
    EXPECT_EQ(wholeMessage, message) << c.label << ", fed whole";

    // The first pass over input read twice finds the same NUL, a byte at a
    // read so that every line spans reads.
    const std::string input = "pad" + first + second;
    auto readAt = [&input](std::uint64_t at, char* into, std::size_t size) {
      const std::size_t got = std::min<std::size_t>(std::min<std::size_t>(size, 1), input.size() - at);
      std::copy_n(input.data() + at, got, into);
      return got;
    };
    std::string firstPassMessage;
    try {
      cli::RefuseNulInRange(c.op, c.range, cli::TUnitLayout::Bytes, 3, input.size(), readAt);
    } catch (const std::runtime_error& e) {
      firstPassMessage = e.what();
    }
    EXPECT_EQ(firstPassMessage, message) << c.label << ", first pass";

    // A text held whole is refused before anything goes out, in bytes and
    // in UTF-16 of either byte order.
    const std::string le = "a\0\n\0\n\0\n\0b\0\n\0c\0\0\0\n\0\n\0\n\0d\0\n\0"s;
    std::string be = le;
    for (std::size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
    const std::pair<std::string, cli::TUnitLayout> held[] = {
        {first + second, cli::TUnitLayout::Bytes}, {le, cli::TUnitLayout::Utf16LE}, {be, cli::TUnitLayout::Utf16BE}};
    for (const auto& [text, layout] : held) {
      if (c.message.empty()) {
        EXPECT_NO_THROW(cli::RefuseNulInRange(text, layout, c.op, c.range)) << c.label;
      } else {
        EXPECT_THROW(cli::RefuseNulInRange(text, layout, c.op, c.range), std::runtime_error) << c.label;
      }
    }
  }
}

}  // namespace
