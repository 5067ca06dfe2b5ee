// Strict UTF-8 and UTF-16 validation, and conversion between the two.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "encoding/ByteCheck.h"
#include "encoding/Utf.h"
#include "StoredText.h"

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
// and at every position in its 64-byte blocks (texts of up to 160 bytes);
// so must the check in stretches.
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
    ASSERT_EQ(cli::FindInvalid(bytes, cli::TUtf8Checker(), 4), cli::FindInvalidUtf8ByteWise(bytes)) << testing::PrintToString(bytes);
  }
}

// The check of long text is simdjson's, found by the name the build took
// from the compiler: a lookup that missed would leave every check
// byte-wise and several times slower, with no other sign.
TEST(Utf8Validation, VectorCheckIsTheOneTaken) { EXPECT_TRUE(cli::VectorUtf8CheckLoaded()); }

TEST(Utf16Validation, FindsUnpairedSurrogates) {
  EXPECT_EQ(cli::FindUnpairedSurrogate(u"a\U0001F600b"), kAllValid);
  EXPECT_EQ(cli::FindUnpairedSurrogate(std::u16string{u'a', char16_t(0xD800)}), 1u);
  EXPECT_EQ(cli::FindUnpairedSurrogate(std::u16string{char16_t(0xDC00), u'a'}), 0u);
  EXPECT_EQ(cli::FindUnpairedSurrogate(std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}), 0u);
}

TEST(UtfConversion, RoundTripsEveryPlane) {
  const std::u16string text = u"a\u00E9\u3000\u7A7A\U0001F600\r\n";
  const std::string utf8 = clitest::Utf16ToUtf8(text);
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
    const std::string utf8 = clitest::Utf16ToUtf8(text);
    ASSERT_EQ(cli::FindInvalidUtf8ByteWise(utf8), kAllValid);
    ASSERT_EQ(cli::Utf8ToUtf16(utf8), text) << testing::PrintToString(utf8);
  }
}

}  // namespace
