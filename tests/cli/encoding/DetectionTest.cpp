// Telling cp932 from EUC-JP: short texts well formed in both, which the
// statistical detector names as neither and the text itself decides, and a
// detector that cannot be loaded.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "encoding/ByteCheck.h"
#include "encoding/ContentDetection.h"
#include "encoding/DecodeError.h"
#include "encoding/Iconv.h"
#include "encoding/JapaneseText.h"
#include "encoding/Uchardet.h"
#include "scan/LineScan.h"

namespace {

using cli::TEncodingKind;
constexpr TEncodingKind kEucJp = TEncodingKind::EucJp;
constexpr TEncodingKind kCp932 = TEncodingKind::Cp932;

std::string Name(TEncodingKind kind) { return kind == kEucJp ? "EUC-JP" : "cp932"; }

std::string Encoded(std::string_view utf8, TEncodingKind kind) {
  return cli::TIconv(Name(kind), "UTF-8").Convert(utf8);
}

TEncodingKind Detected(std::string_view bytes) { return cli::DetectByContent(bytes).encoding.kind; }

struct TTextCase {
  const char* text;  // in UTF-8, written as `written` for the test
  TEncodingKind written;
  TEncodingKind found;
  const char* why;
};

// Each text is well formed as cp932 and as EUC-JP, and too short for the
// detector to name either.
const TTextCase kShortTexts[] = {
    {"基本形", kEucJp, kEucJp, "kanji; as cp932 half-width katakana and a user-defined character"},
    {" * new option (基本形 ---) in cforms.cha\n", kEucJp, kEucJp, "a changelog line"},
    {";; ■ 見出し\n", kEucJp, kEucJp, "a Lisp comment: a symbol, kanji, hiragana"},
    {"　\r\n", kEucJp, kEucJp, "the full-width space alone"},
    {"┌─┐", kEucJp, kEucJp, "box drawing, no common row: pairs of A1-FE alone decide"},
    {"車 自社", kCp932, kCp932, "cp932 kanji led by 8E, as EUC-JP half-width katakana"},
    {"ｱあい", kEucJp, kEucJp, "8E is no pair, so the count decides: two kana against one kanji"},
    {"ｱあ", kEucJp, kCp932, "one common character each: a tie is cp932"},
    {"ｺｰﾄﾞ", kCp932, kEucJp, "half-width katakana in pairs read as EUC-JP kanji: the price of the rule"},
};

TEST(JapaneseByText, ShortTextsWellFormedInBoth) {
  for (const TTextCase& c : kShortTexts) {
    const std::string bytes = Encoded(c.text, c.written);
    ASSERT_EQ(cli::FindInvalid(bytes, cli::TCp932Checker()), cli::kAllValid) << c.text;
    ASSERT_EQ(cli::FindInvalid(bytes, cli::TEucJpChecker()), cli::kAllValid) << c.text;
    EXPECT_EQ(Name(cli::JapaneseByText(bytes)), Name(c.found)) << c.text << ": " << c.why;
    EXPECT_EQ(Name(Detected(bytes)), Name(c.found)) << c.text << ": " << c.why;
  }
}

// Half-width katakana among EUC-JP text read as cp932 kanji (8E B1 and so
// on): more common characters as cp932, but the detector names EUC-JP.
const std::string kLongerEucJp = Encoded("これはﾃｽﾄﾃﾞｰﾀです。ﾃﾞｰﾀﾍﾞｰｽに接続します。ﾌｧｲﾙを開きます。\n", kEucJp);

TEST(DetectByContent, TheDetectorsAnswerStandsWhenItNamesEither) {
  ASSERT_EQ(Name(cli::JapaneseByText(kLongerEucJp)), Name(kCp932));
  EXPECT_EQ(Name(Detected(kLongerEucJp)), Name(kEucJp));
}

TEST(DetectByContent, TextWellFormedInOneEncodingIsThatEncoding) {
  const TTextCase cases[] = {
      {"ｱｲｳ", kCp932, kCp932, "an odd number of A1-DF bytes pairs in no EUC-JP"},
      {"これは日本語です", kCp932, kCp932, "82 leads hiragana, no EUC-JP byte"},
      {"日\n", kEucJp, kEucJp, "C6 FC: FC then LF starts no cp932 character"},
  };
  for (const TTextCase& c : cases) EXPECT_EQ(Name(Detected(Encoded(c.text, c.written))), Name(c.found)) << c.why;
}

// A long text is checked in stretches on threads, all four checks in one
// pass: what decides may sit in any stretch, and offsets count from the
// text's start.
TEST(DetectByContent, LongTextsAreDecidedByWhatAnyStretchHolds) {
  const std::string ascii = [] {
    std::string lines;
    while (lines.size() < (std::size_t{5} << 20)) lines += "plain ASCII line, valid in every reading\n";
    return lines;
  }();
  struct TLongCase {
    std::string tail;  // after the ASCII lines
    const char* found;  // the encoding, or the fault's kind
    std::size_t offset;  // of the fault, from the tail's start
  } cases[] = {
      {Encoded("これは\n", kCp932), "cp932", 0},
      {Encoded("日\n", kEucJp), "EUC-JP", 0},
      {"日本\n", "UTF-8", 0},
      {"x\nab" + std::string(1, '\0') + "\n", "NUL byte", 4},
      {"x\n\xFF\n", "invalid UTF-8", 2},
  };
  for (const TLongCase& c : cases) {
    const std::string text = ascii + c.tail;
    try {
      const cli::TDetectedEncoding found = cli::DetectByContent(text);
      EXPECT_EQ(found.encoding.kind == TEncodingKind::Utf8 ? "UTF-8" : Name(found.encoding.kind), c.found);
    } catch (const cli::TDecodeError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.found).size()), c.found) << e.what();
      EXPECT_EQ(e.offset, ascii.size() + c.offset) << e.what();
    }
  }
}

// Without the library, text that only the detector could settle is an
// error that says what to do; text that needs no detector is not.
TEST(DetectByContent, WithoutTheLibraryTheErrorSaysWhatToInstallOrGive) {
  const cli::TUchardet missing("libuchardet-not-there.so.0");
  ASSERT_NE(missing.Error(), "");
  try {
    cli::PickJapanese(kLongerEucJp, missing);
    FAIL() << "no error without uchardet";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("libuchardet-not-there.so.0"), std::string::npos) << message;
    EXPECT_NE(message.find("--encoding"), std::string::npos) << message;
  }
  EXPECT_EQ(cli::Uchardet().Error(), "");
  EXPECT_EQ(cli::Uchardet().Charset(kLongerEucJp), "EUC-JP");
}

// The first byte above 0x7F (and, for the joint search, NUL), wherever it
// falls in the blocks the search takes at once, and none in ASCII; at every
// vector width the processor has.
TEST(FindFirstHigh, FindsTheFirstByteAboveAsciiAnywhere) {
  for (const cli::TVectorWidth width : {cli::TVectorWidth::Scalar, cli::TVectorWidth::Sse2, cli::TVectorWidth::Avx2}) {
    if (cli::UseVectorWidth(width) != width) continue;
    for (std::size_t size : {0, 1, 15, 16, 63, 64, 65, 200}) {
      const std::string ascii(size, 'a');
      EXPECT_EQ(cli::FindFirstHigh(ascii), std::string_view::npos) << size;
      EXPECT_EQ(cli::FindNulOrHigh(ascii), std::string_view::npos) << size;
      for (std::size_t at = 0; at < size; ++at) {
        for (const char mark : {'\x80', '\xFF', '\0'}) {
          std::string text = ascii;
          text[at] = mark;
          if (at + 1 < size) text[size - 1] = '\xC3';
          EXPECT_EQ(cli::FindNulOrHigh(text), at) << size << " at " << at;
          if (mark != '\0') {
            EXPECT_EQ(cli::FindFirstHigh(text), at) << size << " at " << at;
          }
        }
      }
    }
  }
  cli::UseVectorWidth(cli::TVectorWidth::Avx2);
}

}  // namespace
