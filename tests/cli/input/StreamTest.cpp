// Streamed editing: the forward walk over parts must give exactly what the
// backward walk gives on the whole text, wherever the parts are cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoding/ByteCheck.h"
#include "edit/EncodedText.h"
#include "edit/Operation.h"
#include "RandomText.h"
#include "edit/WholeTextEdit.h"
#include "input/StreamEditor.h"
#include "support/Descriptor.h"
#include "encoding/Utf.h"
#include "StoredText.h"
#include "WholeResult.h"

namespace {

using namespace std::string_literals;

const cli::TOperation kOperations[] = {
    {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0},
    {cli::TOperation::kLimitCode, 0}, {cli::TOperation::kLimitCode, 1}, {cli::TOperation::kLimitCode, 2},
};

// Cuts bytes into parts of random sizes (empty parts included) and streams them.
struct TStreamed {
  std::string out;
  bool changed = false;
  std::size_t faultAt = cli::kAllValid;
};

// How the parts are fed: the text's checker and code units, and for input
// that can be read again, from how many held bytes a blank line start is
// let go of (0: held, as for a pipe).
struct TFeeding {
  const cli::TByteChecker& checker;
  cli::TUnitLayout layout = cli::TUnitLayout::Bytes;
  std::size_t letGoAt = 0;
};

TStreamed Stream(const cli::TOperation& op, std::string_view bytes, std::mt19937& rng, std::size_t maxPart,
                 const TFeeding& feeding) {
  TStreamed result;
  cli::TStringOutput sink(result.out);
  cli::TStreamEditor editor(op, feeding.checker, sink, 0, feeding.layout);
  if (feeding.letGoAt > 0) {
    editor.ReadAgainThrough(
        [bytes](std::uint64_t at, char* into, std::size_t size) {
          return bytes.copy(into, size, static_cast<std::size_t>(at));
        },
        feeding.letGoAt);
  }
  try {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t part =
          std::min(bytes.size() - at, std::uniform_int_distribution<std::size_t>(0, maxPart)(rng));
      editor.Write(bytes.substr(at, part));
      at += part;
    }
    editor.Finish();
  } catch (const cli::TDecodeError& e) {
    result.faultAt = e.offset;
  }
  result.changed = editor.Changed();
  return result;
}

TStreamed Stream(const cli::TOperation& op, std::string_view bytes, std::mt19937& rng, std::size_t maxPart,
                 bool refuseNul = false) {
  const cli::TUtf8Checker checker(refuseNul);
  return Stream(op, bytes, rng, maxPart, {checker});
}

using clitest::WholeResult;

// UTF-16 units as a file stores them.
std::string Stored(std::u16string_view units, cli::TUnitLayout layout) {
  return clitest::StoredUtf16(units, layout == cli::TUnitLayout::Utf16BE);
}

// Random text with surrogate pairs (for `b`) and, when wide, long blank
// and white stretches (each space thirty times).
std::u16string RandomUtf16(std::mt19937& rng, bool wide) {
  std::u16string text;
  for (char16_t u : testsupport::RandomText(rng, 16)) {
    if (u == u'b') {
      text += u"\U0001F600";
    } else {
      text.append(wide && u == u' ' ? 30 : 1, u);
    }
  }
  return text;
}

std::string Describe(const cli::TOperation& op, const std::string& text) {
  return "code " + std::to_string(op.code) + " max " + std::to_string(op.max) + " on " +
         testing::PrintToString(text);
}

TEST(StreamedEdit, RandomPartsGiveTheWholeTextsResult) {
  std::mt19937 rng(12);
  for (int i = 0; i < 4000; ++i) {
    const std::string text = clitest::Utf16ToUtf8(testsupport::RandomText(rng, 16));
    const std::size_t maxPart = i % 3 == 0 ? 1 : i % 3 == 1 ? 4 : 64;
    for (const cli::TOperation& op : kOperations) {
      const std::string whole = WholeResult(op, text);
      const TStreamed streamed = Stream(op, text, rng, maxPart);
      ASSERT_EQ(streamed.faultAt, cli::kAllValid) << Describe(op, text);
      ASSERT_EQ(streamed.out, whole) << Describe(op, text);
      ASSERT_EQ(streamed.changed, whole != text) << Describe(op, text);
    }
  }
}

// UTF-16 as stored, both byte orders: the walk over the units gives the
// engine's result on them, wherever the parts cut (inside a unit or a pair
// included), and so it does when the blank start of a line is let go of and
// read again.
TEST(StreamedEdit, Utf16PartsGiveTheWholeTextsResultInBothOrders) {
  std::mt19937 rng(21);
  const cli::TUnitLayout layouts[] = {cli::TUnitLayout::Utf16LE, cli::TUnitLayout::Utf16BE};
  for (int i = 0; i < 3000; ++i) {
    const std::u16string text = RandomUtf16(rng, i % 2 == 1);
    const std::size_t maxPart = i % 3 == 0 ? 1 : i % 3 == 1 ? 3 : 64;
    for (cli::TUnitLayout layout : layouts) {
      const cli::TUtf16Checker checker(layout == cli::TUnitLayout::Utf16BE ? cli::TByteOrder::Big
                                                                            : cli::TByteOrder::Little);
      const std::string bytes = Stored(text, layout);
      for (const cli::TOperation& op : kOperations) {
        const std::string whole = Stored(WholeResult<char16_t>(op, text), layout);
        for (std::size_t letGoAt : {0, 2}) {
          const TStreamed streamed = Stream(op, bytes, rng, maxPart, {checker, layout, letGoAt});
          ASSERT_EQ(streamed.faultAt, cli::kAllValid) << Describe(op, bytes);
          ASSERT_EQ(streamed.out, whole) << Describe(op, bytes) << " let go at " << letGoAt;
          ASSERT_EQ(streamed.changed, whole != bytes) << Describe(op, bytes);
        }
      }
    }
  }
}

// Bytes too: letting go of blank line starts and reading them again
// changes nothing, whatever the operation.
TEST(StreamedEdit, LettingGoOfBlankStartsChangesNothing) {
  std::mt19937 rng(23);
  const cli::TUtf8Checker checker(false);
  for (int i = 0; i < 2000; ++i) {
    const std::string text = clitest::Utf16ToUtf8(RandomUtf16(rng, true));
    for (const cli::TOperation& op : kOperations) {
      const TStreamed streamed = Stream(op, text, rng, i % 2 == 0 ? 5 : 64, {checker, cli::TUnitLayout::Bytes, 1});
      ASSERT_EQ(streamed.out, WholeResult(op, text)) << Describe(op, text);
    }
  }
}

// A line start let go of that reads back otherwise (not blank, or short)
// means the input changed: the edit stops rather than print it.
TEST(StreamedEdit, LineStartReadBackChangedIsReported) {
  const std::string text = std::string(100, ' ') + "x\n";
  const std::string changed[] = {std::string(50, ' ') + "y" + std::string(49, ' '), std::string(50, ' '),
                                 std::string(50, ' ') + "\n" + std::string(49, ' ')};
  const cli::TUtf8Checker checker(false);
  for (const std::string& now : changed) {
    std::string out;
    cli::TStringOutput sink(out);
    cli::TStreamEditor editor({2, 0}, checker, sink);
    editor.ReadAgainThrough(
        [&now](std::uint64_t at, char* into, std::size_t size) { return std::string_view(now).substr(std::min<std::size_t>(at, now.size())).copy(into, size); },
        8);
    for (std::size_t at = 0; at < 100; at += 10) editor.Write(std::string_view(text).substr(at, 10));
    EXPECT_LE(editor.Held(), 8u + 10u);
    EXPECT_THROW(editor.Write("x\n"), cli::TChangedWhileRead) << testing::PrintToString(now);
  }
}

// UTF-16 faults stop a stream at the offset the whole text gives, wherever
// the parts cut; a text that does not decode gives no output past it.
TEST(StreamedEdit, Utf16FaultsAtTheirOffsetInTheInput) {
  struct TCase {
    const char* label;
    std::string bytes;  // little-endian
    std::size_t faultAt;
  };
  const TCase cases[] = {
      {"lone high surrogate", "a\0\n\0\n\0\x00\xD8" "b\0"s, 6},
      {"lone low surrogate", "a\0\n\0\x00\xDC\n\0"s, 4},
      {"high surrogate at the end", "a\0\n\0\n\0\x3D\xD8"s, 6},
      {"odd byte at the end", "a\0\n\0\n\0b"s, 6},
      {"surrogate after a long line", std::string(600, 'x') + "\x00\xDC"s, 600},
  };
  const cli::TUtf16Checker checker(cli::TByteOrder::Little);
  std::mt19937 rng(3);
  for (const TCase& c : cases) {
    try {
      cli::CheckWellFormed(c.bytes, 0, cli::TEncodingKind::Utf16LE);
      ADD_FAILURE() << c.label << ": the whole text decodes";
    } catch (const cli::TDecodeError& e) {
      EXPECT_EQ(e.offset, c.faultAt) << c.label << ": the whole text";
    }
    for (std::size_t maxPart : {1, 2, 3, 1000}) {
      EXPECT_EQ(Stream({2, 0}, c.bytes, rng, maxPart, {checker, cli::TUnitLayout::Utf16LE}).faultAt, c.faultAt)
          << c.label;
    }
  }
}

// Runs far longer than a part, where a CR, a CR LF or U+3000 meets a cut.
TEST(StreamedEdit, LongRunsAndLinesAcrossParts) {
  const std::string texts[] = {
      "a\n" + std::string(5000, '\n') + "b",
      "a\r\n" + [] { std::string s; for (int i = 0; i < 3000; ++i) s += "\r\n \r\r\n"; return s; }() + "b\r\n",
      std::string(7000, ' ') + "\r\nx" + std::string(7000, ' ') + "\r",
      "a\r\n" + [] { std::string s; for (int i = 0; i < 2000; ++i) s += "\xE3\x80\x80 \t\r\n"; return s; }(),
      "\xE7\xA9\xBA" + std::string(9000, 'x') + "\r\n\r\n\r\n",
  };
  std::mt19937 rng(5);
  for (const std::string& text : texts) {
    for (const cli::TOperation& op : kOperations) {
      for (std::size_t maxPart : {1, 7, 300, 5000}) {
        const TStreamed streamed = Stream(op, text, rng, maxPart);
        ASSERT_EQ(streamed.out, WholeResult(op, text)) << "code " << int(op.code) << " part " << maxPart;
      }
    }
  }
}

// Faults are found at the same offset as in the whole text, wherever the
// part boundaries fall; a stream stops at the first.
TEST(StreamedEdit, FaultsAtTheirOffsetInTheInput) {
  struct TCase {
    const char* label;
    std::string bytes;
    bool refuseNul;
    std::size_t faultAt;
  };
  const TCase cases[] = {
      {"stray byte", "a\n\n\nb\n\xFF\n", false, 6},
      {"character cut by the end", "a\n\xE3\x80", false, 2},
      {"surrogate", "ab\r\n\xED\xA0\x80", false, 4},
      {"bad trail after a long line", std::string(300, 'x') + "\xE3\x80\x41", false, 300},
      {"NUL under automatic detection", "a\n\nb\0c"s, true, 4},
      {"NUL allowed when the encoding is given", "a\n\nb\0c"s, false, cli::kAllValid},
  };
  std::mt19937 rng(7);
  for (const TCase& c : cases) {
    for (std::size_t maxPart : {1, 2, 3, 1000}) {
      EXPECT_EQ(Stream({2, 0}, c.bytes, rng, maxPart, c.refuseNul).faultAt, c.faultAt) << c.label;
    }
  }
}

// The part that waits for more input is one line's blank start, not the run.
TEST(StreamedEdit, HoldsOnlyTheCurrentLine) {
  std::string out;
  const cli::TUtf8Checker checker(false);
  cli::TStringOutput sink(out);
  for (std::uint8_t code = 1; code <= 6; ++code) {
    cli::TStreamEditor editor({code, 0}, checker, sink);
    for (int i = 0; i < 1000; ++i) editor.Write("text\r\n \r\n\t\r\n\r\n\xE3\x80\x80\r\n");
    editor.Write("  ");
    EXPECT_LE(editor.Held(), 2u) << int(code);
  }
}

}  // namespace
