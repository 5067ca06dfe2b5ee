// The edits on whole texts: `limit`, the forward walk's pieces, and UTF-16
// written back in the file's byte order.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "BlankLineOperations.h"
#include "RandomText.h"
#include "edit/BlankRunLimit.h"
#include "edit/EncodedText.h"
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

// The edit hands its result on while it makes it (files, -i): put together,
// the pieces are the whole text's result, for UTF-8 and for bytes with
// another full-width space, and a run that grows past the gathering block
// comes out whole.
TEST(WholeTextEdit, EmittedPiecesAreTheWholeTextsResult) {
  std::mt19937 rng(5);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back(clitest::Utf16ToUtf8(testsupport::RandomText(rng, 30)));
  texts.push_back("a\r\n" + std::string(3 << 20, '\n') + "b");
  for (const std::string& text : texts) {
    for (std::uint8_t code = 0; code <= 6; ++code) {
      const cli::TWholeTextEdit edit({code, 1});
      std::string joined;
      edit.Emit(text, [&](std::string_view piece) { joined += piece; });
      ASSERT_EQ(joined, clitest::WholeResult({code, 1}, text)) << "code " << int(code);
      joined.clear();
      std::string expected;
      edit.ApplyTo(text, "\x81\x40", expected);
      edit.Emit(text, "\x81\x40", [&](std::string_view piece) { joined += piece; });
      ASSERT_EQ(joined, expected) << "code " << int(code);
    }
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

// A UTF-16 text longer than the blocks it is written back in, in either
// byte order: the mark, then the edited units in that order.
TEST(EncodedText, Utf16ComesBackInItsByteOrder) {
  std::mt19937 rng(8);
  std::u16string text;
  while (text.size() < 100000) text += testsupport::RandomText(rng, 30) + u"\u7A7A\U0001F600\r\n";
  const std::u16string edited = ApplyOperation(text, opCollapseBlankRuns);
  for (const cli::TEncodingKind kind : {cli::TEncodingKind::Utf16LE, cli::TEncodingKind::Utf16BE}) {
    const bool big = kind == cli::TEncodingKind::Utf16BE;
    auto bytesOf = [big](std::u16string_view units) {
      std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
      return bytes + clitest::StoredUtf16(units, big);
    };
    const cli::TDetectedEncoding encoding{{kind, {}}, 2};
    EXPECT_TRUE(cli::EditBytes(bytesOf(text), encoding, cli::TWholeTextEdit({opCollapseBlankRuns, 0})) ==
                bytesOf(edited))
        << (big ? "UTF-16BE" : "UTF-16LE");
  }
}

}  // namespace
