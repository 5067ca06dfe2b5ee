// The vector searches at every width this processor has (AVX2, SSE2 and
// unit by unit) against plain loops, on bytes and on UTF-16 units in both
// byte orders that put line breaks, spaces and high bytes or units at every
// place of a vector and across its edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "EveryWidth.h"
#include "scan/LineScan.h"
#include "scan/Utf16Scan.h"
#include "StoredText.h"

namespace {

using cli::TVectorWidth;

// Runs the test body at one width and puts the widest back afterwards.
class LineScan : public testing::TestWithParam<TVectorWidth> {
 protected:
  void SetUp() override {
    if (cli::UseVectorWidth(GetParam()) != GetParam()) GTEST_SKIP() << "the processor lacks this width";
  }
  void TearDown() override { cli::UseVectorWidth(TVectorWidth::Avx2); }
};

std::size_t AboveSpace(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) > 0x20) return i;
  }
  return s.size();
}

std::size_t FirstOf(std::string_view s, std::string_view set) {
  const std::size_t at = s.find_first_of(set);
  return at == std::string_view::npos ? s.size() : at;
}

// Every LF, and every CR that no LF follows within s.
template <class Unit>
std::size_t LineEnds(std::basic_string_view<Unit> s) {
  std::size_t ends = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    ends += s[i] == Unit('\n') || (s[i] == Unit('\r') && (i + 1 == s.size() || s[i + 1] != Unit('\n')));
  }
  return ends;
}

// Random bytes from an alphabet that the searches tell apart; long stretches
// of one byte now and then, so that vectors pass whole.
std::string RandomBytes(std::mt19937& rng, std::size_t size) {
  using namespace std::string_literals;
  const std::string alphabet = "\r\n \t\0a\x1F\x21\x7F\x80\xE3\xFF"s;
  std::string bytes;
  while (bytes.size() < size) {
    const char c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    const std::size_t run = rng() % 8 == 0 ? rng() % 80 : 1;
    bytes.append(std::min(run, size - bytes.size()), c);
  }
  return bytes;
}

TEST_P(LineScan, EverySearchAgreesWithAPlainLoop) {
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const std::string bytes = RandomBytes(rng, rng() % 150);
    // Every start within a vector's width, so that loads fall at every alignment.
    const std::string_view s = std::string_view(bytes).substr(std::min<std::size_t>(rng() % 33, bytes.size()));
    const auto label = testing::PrintToString(std::string(s));
    ASSERT_EQ(cli::FindAboveSpace(s.data(), s.size()), AboveSpace(s)) << label;
    ASSERT_EQ(cli::FindLineBreak(s.data(), s.size()), FirstOf(s, "\r\n")) << label;
    ASSERT_EQ(cli::CountLineEnds(s.data(), s.size()), LineEnds(s)) << label;
  }
  const std::u16string units = u"a\r\n\r\r\n\n\r";
  EXPECT_EQ(cli::CountLineEnds(units.data(), units.size()), LineEnds(std::u16string_view(units)));
}

// Counting through texts of many 4 KiB blocks, a CR LF across a block's
// edge included: where the count stops, and what is decided, in bytes and
// in UTF-16 units.
TEST_P(LineScan, PassingLineEndsStopsAtTheRightOne) {
  std::mt19937 rng(5);
  for (int i = 0; i < 400; ++i) {
    std::string text = RandomBytes(rng, 4096 * (1 + rng() % 4) + rng() % 100);
    text[4095] = '\r';
    text[4096] = '\n';
    const bool atEnd = rng() % 2 == 0;
    const std::int64_t wanted = static_cast<std::int64_t>(rng() % (LineEnds(std::string_view(text)) + 3));
    std::int64_t lines = wanted;
    const cli::TLineEndsPassed passed = cli::PassLineEnds(text, lines, atEnd);
    // The reference: a byte at a time.
    std::int64_t left = wanted;
    std::size_t lastEnd = 0, at = 0;
    for (; left > 0 && at < text.size(); ++at) {
      if (text[at] == '\r' && at + 1 == text.size() && !atEnd) break;
      if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
        --left;
        lastEnd = at + 1;
      }
    }
    ASSERT_EQ(lines, left) << i;
    ASSERT_EQ(passed.lastEnd, lastEnd) << i;
    ASSERT_EQ(passed.decided, at) << i;
    // UTF-16 units, one a byte: the same places.
    const std::u16string units(text.begin(), text.end());
    lines = wanted;
    const cli::TLineEndsPassed unitsPassed = cli::PassLineEnds(units, lines, atEnd);
    ASSERT_EQ(lines, left) << i;
    ASSERT_EQ(unitsPassed.lastEnd, lastEnd) << i;
    ASSERT_EQ(unitsPassed.decided, at) << i;
  }
}

// Random units whose bytes put CR, LF, space and tab in either half, and
// surrogates, U+3000 and U+2000 (a space's bytes swapped).
std::u16string RandomUnits(std::mt19937& rng, std::size_t size) {
  const std::u16string alphabet = {u'\r', u'\n', u' ', u'\t', 0x1F, 0x21, 0x3000, 0x2000, 0x0D0A, 0x0A0D, 0x0D00,
                                    0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD7FF, 0xE000, 0xFFFF};
  std::u16string units;
  while (units.size() < size) {
    const char16_t u = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    const std::size_t run = rng() % 8 == 0 ? rng() % 40 : 1;
    units.append(std::min(run, size - units.size()), u);
  }
  return units;
}

// The units' bytes in the given order, after `shift` bytes of padding so
// that loads fall at every alignment.
std::string Stored(std::u16string_view units, cli::TByteOrder order, std::size_t shift) {
  return std::string(shift, 'p') + clitest::StoredUtf16(units, order == cli::TByteOrder::Big);
}

template <class Match>
std::size_t FirstUnit(std::u16string_view s, Match match) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (match(s[i])) return i;
  }
  return s.size();
}

TEST_P(LineScan, Utf16SearchesAgreeWithAPlainLoopInBothOrders) {
  std::mt19937 rng(13);
  for (int i = 0; i < 20000; ++i) {
    const std::u16string s = RandomUnits(rng, rng() % 80);
    for (cli::TByteOrder order : {cli::TByteOrder::Little, cli::TByteOrder::Big}) {
      const std::string stored = Stored(s, order, rng() % 32);
      const char* p = stored.data() + stored.size() - 2 * s.size();
      const auto label = testing::PrintToString(stored) + (order == cli::TByteOrder::Big ? " BE" : " LE");
      ASSERT_EQ(cli::FindAboveSpace16(p, s.size(), order), FirstUnit(s, [](char16_t u) { return u > 0x20; })) << label;
      ASSERT_EQ(cli::FindLineBreak16(p, s.size(), order),
                FirstUnit(s, [](char16_t u) { return u == u'\r' || u == u'\n'; }))
          << label;
      ASSERT_EQ(cli::FindSurrogate16(p, s.size(), order),
                FirstUnit(s, [](char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }))
          << label;
      ASSERT_EQ(cli::CountLineEnds16(p, s.size(), order), LineEnds(std::u16string_view(s))) << label;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, LineScan, clitest::kEveryWidth, clitest::WidthName);

}  // namespace
