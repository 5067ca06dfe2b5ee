// Conversions through iconv on texts longer than the blocks they are
// converted in: whole texts, shift states and where a conversion stops.
#include <gtest/gtest.h>

#include <string>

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
  for (const char* encoding : {"UTF-32LE", "UTF-16BE", "ISO-2022-JP", "EUC-JP"}) {
    const std::string text = LongText(encoding[0] == 'U');
    cli::TIconv encode(encoding, "UTF-8");
    cli::TIconv decode("UTF-8", encoding);
    const std::string encoded = encode.Convert(text);
    EXPECT_EQ(decode.Convert(encoded), text) << encoding;
    // The same objects again start from the initial shift state.
    EXPECT_EQ(encode.Convert(text), encoded) << encoding;
  }
  // A shifted run is closed at the end (ESC ( B).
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

}  // namespace
