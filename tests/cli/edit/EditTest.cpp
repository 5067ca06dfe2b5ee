// The edits on whole texts: `limit`, the forward walk's pieces, and UTF-16
// written back in the file's byte order.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "BlankLineOperations.h"
#include "RandomText.h"
#include "edit/BlankRunLimit.h"
#include "edit/EncodedText.h"
#include "edit/ReadingDifference.h"
#include "edit/WholeTextEdit.h"
#include "encoding/Utf.h"
#include "scan/LineScan.h"
#include "StoredText.h"
#include "WholeResult.h"

namespace {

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

// The forward walk at every width of the vector searches (the tool uses the
// widest the processor has) gives what the engine from the last line up gives.
TEST(WholeTextEdit, ForwardWalkIsTheBackwardEngineAtEveryWidth) {
  std::mt19937 rng(9);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back(clitest::Utf16ToUtf8(testsupport::RandomText(rng, 60)));
  for (const auto width : {cli::TVectorWidth::Scalar, cli::TVectorWidth::Sse2, cli::TVectorWidth::Avx2}) {
    if (cli::UseVectorWidth(width) != width) continue;
    for (const std::string& text : texts) {
      for (std::uint8_t code = 0; code <= 6; ++code) {
        const cli::TOperation op{code, 1};
        std::string forwards;
        cli::ApplyForwards(op, text, cli::TByteUnits::kFullWidthSpace, forwards);
        ASSERT_EQ(forwards, clitest::WholeResult(op, text)) << "width " << int(width) << ", code " << int(code);
      }
    }
  }
  cli::UseVectorWidth(cli::TVectorWidth::Avx2);
}

// The lines where reading cp932 as EUC-JP or back changes what
// empty-whitespace does: spaces, tabs and A1 A1 pairs, at least one pair,
// ending in CR LF; found whichever way the bytes are cut, within the lines
// asked for.
TEST(ReadingDifference, FindsTheFirstLineOfPairsAndWhiteSpaceEndingInCrLf) {
  struct TCase {
    const char* label;
    std::string bytes;
    std::uint64_t first, last;
    std::uint64_t line;  // 0: none
  };
  const std::uint64_t all = static_cast<std::uint64_t>(-1);
  const TCase cases[] = {
      {"one pair", "a\r\n\xA1\xA1\r\nb\r\n", 1, all, 2},
      {"pairs, spaces and tabs", "\t\xA1\xA1 \xA1\xA1\t\r\n", 1, all, 1},
      {"white space alone reads alike", " \t\r\n\r\n", 1, all, 0},
      {"an odd A1", "\xA1\xA1\xA1\r\n", 1, all, 0},
      {"A1 A1 among other bytes", "x\xA1\xA1\r\n\xA1\xA1x\r\n", 1, all, 0},
      {"LF alone", "\xA1\xA1\n", 1, all, 0},
      {"CR alone, then a pair line", "\xA1\xA1\r\xA1\xA1\r\n", 1, all, 2},
      {"the last line without its end", "a\n\xA1\xA1\r", 1, all, 0},
      {"before the range", "\xA1\xA1\r\n\r\n\xA1\xA1\r\n", 2, all, 3},
      {"after the range", "\r\n\r\n\xA1\xA1\r\n", 1, 2, 0},
  };
  for (const TCase& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      cli::TReadingDifference difference({6, 0}, c.first, c.last);
      std::uint64_t line = difference.Take(std::string_view(c.bytes).substr(0, cut));
      if (line == 0) line = difference.Take(std::string_view(c.bytes).substr(cut));
      EXPECT_EQ(line, c.line) << c.label << ", cut at " << cut;
    }
    cli::TReadingDifference collapse({2, 0});
    EXPECT_FALSE(collapse.Matters());
    EXPECT_EQ(collapse.Take(c.bytes), 0u) << c.label;
  }
}

}  // namespace
