// Conversions through iconv on texts longer than the blocks they are
// converted in: whole texts, shift states and where a conversion stops.
#include <gtest/gtest.h>

#include <string>

#include "encoding/Encoding.h"
#include "encoding/Iconv.h"

namespace {

// About 300 KB of UTF-8: kanji, kana, ASCII and, where the encoding has
// it, a character outside the BMP, so that the blocks end inside characters
// and inside shifted runs.
std::string LongText(bool beyondBmp) {
  std::string text;
  while (text.size() < 300000) text += beyondBmp ? "空白行のテキスト abc \xF0\x9F\x98\x80 カナ\r\n" : "空白行のテキスト abc カナ\r\n";
  return text;
}

TEST(Iconv, ConvertsLongTextsBothWays) {
  for (const char* encoding : {"UTF-32LE", "UTF-16BE", "EUC-JP", "cp932"}) {
    const std::string text = LongText(encoding[0] == 'U');
    cli::TIconv encode(encoding, "UTF-8");
    cli::TIconv decode("UTF-8", encoding);
    const std::string encoded = encode.Convert(text);
    EXPECT_EQ(decode.Convert(encoded), text) << encoding;
    // The same objects again start from the initial shift state.
    EXPECT_EQ(encode.Convert(text), encoded) << encoding;
  }
}

TEST(Iconv, ClosesAShiftedRunAtTheEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows converts ISO-2022-JP (code page 50220) without checking the bytes: the tool "
                  "refuses it there";
#endif
  const std::string text = LongText(false);
  cli::TIconv encode("ISO-2022-JP", "UTF-8");
  const std::string encoded = encode.Convert(text);
  EXPECT_EQ(cli::TIconv("UTF-8", "ISO-2022-JP").Convert(encoded), text);
  // The same object again starts from the initial shift state.
  EXPECT_EQ(encode.Convert(text), encoded);
  // ESC ( B closes the run.
  const std::string jis = cli::TIconv("ISO-2022-JP", "UTF-8").Convert(LongText(false) + "空");
  EXPECT_EQ(jis.substr(jis.size() - 3), "\x1B(B");
}

TEST(Iconv, StopsAtTheFaultWithWhatCameBefore) {
  const std::string text = LongText(true);
  cli::TIconv utf32("UTF-32LE", "UTF-8");
  const std::string before = utf32.Convert(text);
  const cli::TConversion invalid = utf32.TryConvert(text + "\xFF" + text);
  EXPECT_EQ(invalid.stoppedAt, text.size());
  EXPECT_FALSE(invalid.incomplete);
  EXPECT_TRUE(invalid.out == before);
  const cli::TConversion cut = utf32.TryConvert(text + "\xE7\xA9");
  EXPECT_EQ(cut.stoppedAt, text.size());
  EXPECT_TRUE(cut.incomplete);
  EXPECT_THROW(utf32.Convert(text + "\xFF"), cli::TConversionError);
}

// Where a conversion stops, in each encoding the tool converts, and whether
// the input ended inside a character: the same on Windows as with iconv.
TEST(Iconv, StopsAtTheFirstBadCharacterInEveryEncoding) {
  struct TCase {
    const char* from;
    std::string in;
    std::size_t stoppedAt;
    bool incomplete;
    std::string out;  // UTF-8 of what came before
  };
  using namespace std::string_literals;
  const TCase cases[] = {
      {"cp932", "a\x8B\xF3\x94\x92", std::string::npos, false, "a空白"},
      {"cp932", "a\x8B\xF3\x85\x40", 3, false, "a空"},  // 0x85 0x40: no character
      {"cp932", "a\x8B\xF3\x94", 3, true, "a空"},
      {"EUC-JP", "a\xB6\xF5\xC7\xF2", std::string::npos, false, "a空白"},
      {"EUC-JP", "a\xB6\xF5\xFF\xA1", 3, false, "a空"},
      {"EUC-JP", "a\xB6\xF5\xC7", 3, true, "a空"},
      {"UTF-16LE", "a\0\x3D\xD8\x00\xDE"s, std::string::npos, false, "a\xF0\x9F\x98\x80"},
      {"UTF-16LE", "a\0\x00\xDE" "b\0"s, 2, false, "a"},  // a low surrogate alone
      {"UTF-16LE", "a\0b"s, 2, true, "a"},
      {"UTF-32BE", "\0\0\0a\0\x11\0\0"s, 4, false, "a"},  // past U+10FFFF
      {"UTF-32BE", "\0\0\0a\0\0"s, 4, true, "a"},
      {"UTF-8", "a\xE7\xA9\xBA\xFF", 4, false, "a空"},
      {"UTF-8", "a\xE7\xA9", 1, true, "a"},
  };
  for (const TCase& c : cases) {
    const cli::TConversion result = cli::TIconv("UTF-8", c.from).TryConvert(c.in);
    EXPECT_EQ(result.stoppedAt, c.stoppedAt) << c.from << " " << c.out;
    EXPECT_EQ(result.incomplete, c.incomplete) << c.from << " " << c.out;
    EXPECT_EQ(result.out, c.out) << c.from;
  }
  // Back from UTF-8: a character cp932 lacks stops the conversion.
  const cli::TConversion lacking = cli::TIconv("cp932", "UTF-8").TryConvert("a空\xF0\x9F\x98\x80" "b");
  EXPECT_EQ(lacking.stoppedAt, 4U);
  EXPECT_EQ(lacking.out, "a\x8B\xF3");
}

TEST(Iconv, KnowsTheEncodingsByTheirUsualNamesOnly) {
  for (const char* name : {"UTF-32", "utf-32le", "Shift_JIS", "windows-1252", "ISO-8859-1", "EUC-JP", "CP1251"}) {
    EXPECT_TRUE(cli::IconvKnows(name)) << name;
  }
  for (const char* name : {"no-such-encoding", "CP", "UTF-99"}) EXPECT_FALSE(cli::IconvKnows(name)) << name;
  EXPECT_THROW(cli::TIconv("UTF-8", "no-such-encoding"), std::invalid_argument);
}

// --encoding names an encoding the system has but the tool refuses: the
// message says why. Names the tool takes, and names nobody knows, have no
// reason ("unknown encoding").
TEST(Iconv, SaysWhyItRefusesAnEncodingTheSystemHas) {
  for (const char* name : {"UTF-32", "cp932", "windows-1252", "no-such-encoding"}) {
    EXPECT_EQ(cli::WhyRefused(name), "") << name;
  }
#ifdef _WIN32
  for (const char* name : {"ISO-2022-JP", "csISO2022JP", "GB18030", "UTF-7"}) {
    EXPECT_FALSE(cli::IconvKnows(name)) << name;
    EXPECT_TRUE(cli::WhyRefused(name).starts_with("is refused on Windows: ")) << name;
  }
#endif
}

}  // namespace
