// Streamed editing: the forward walk over parts must give exactly what the
// backward walk gives on the whole text, wherever the parts are cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BlankLineEngine.h"
#include "edit/BlankRunLimit.h"
#include "encoding/ByteCheck.h"
#include "edit/EncodedText.h"
#include "edit/Operation.h"
#include "RandomText.h"
#include "input/StreamEditor.h"
#include "encoding/Utf.h"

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

TStreamed Stream(const cli::TOperation& op, std::string_view bytes, std::mt19937& rng, std::size_t maxPart,
                 bool refuseNul = false) {
  TStreamed result;
  const cli::TUtf8Checker checker(refuseNul);
  cli::TStringSink sink(result.out);
  cli::TStreamEditor editor(op, checker, sink);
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

// The reference: the backward walk over the whole text.
std::string WholeResult(const cli::TOperation& op, std::string_view text) {
  return op.IsLimit() ? cli::LimitBlankRuns(text, op.max) : units::ApplyOperationTo(text, op.code);
}

std::string Describe(const cli::TOperation& op, const std::string& text) {
  return "code " + std::to_string(op.code) + " max " + std::to_string(op.max) + " on " +
         testing::PrintToString(text);
}

TEST(StreamedEdit, RandomPartsGiveTheWholeTextsResult) {
  std::mt19937 rng(12);
  for (int i = 0; i < 4000; ++i) {
    const std::string text = cli::Utf16ToUtf8(testsupport::RandomText(rng, 16));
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
  cli::TStringSink sink(out);
  for (std::uint8_t code = 1; code <= 6; ++code) {
    cli::TStreamEditor editor({code, 0}, checker, sink);
    for (int i = 0; i < 1000; ++i) editor.Write("text\r\n \r\n\t\r\n\r\n\xE3\x80\x80\r\n");
    editor.Write("  ");
    EXPECT_LE(editor.Held(), 2u) << int(code);
  }
}

}  // namespace
