// The forward walk (the block classifier) against the backward engine:
// every operation, every vector width, bytes and UTF-16 in both byte
// orders, the text given in parts with blank line starts let go of and read
// again. Fixtures put line ends, lone CRs, runs and marked units at the
// edges of the 64-unit blocks and cut the text at every place; random texts
// mix every terminator.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EveryWidth.h"
#include "WalkInParts.h"
#include "encoding/Utf.h"
#include "scan/LineScan.h"

namespace {

using namespace std::string_literals;
using cli::TUnitLayout;
using cli::TVectorWidth;

const cli::TOperation kOperations[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {0, 0}, {0, 1}, {0, 2}};

// The text in layout: UTF-16 from UTF-8 where it is UTF-8, else a unit per byte.
std::string InLayout(const std::string& utf8, TUnitLayout layout) {
  if (layout == TUnitLayout::Bytes) return utf8;
  std::u16string units;
  if (cli::FindInvalidUtf8(utf8) == cli::kAllValid) {
    units = cli::Utf8ToUtf16(utf8);
  } else {
    for (const char c : utf8) units += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  return clitest::StoredUtf16(units, layout == TUnitLayout::Utf16BE);
}

class BlockClassifier : public testing::TestWithParam<TVectorWidth> {
 protected:
  void SetUp() override {
    if (cli::UseVectorWidth(GetParam()) != GetParam()) GTEST_SKIP() << "the processor lacks this width";
  }
  void TearDown() override { cli::UseVectorWidth(TVectorWidth::Avx2); }

  // Output and Changed() of the walk against the reference, for a text cut
  // by nextPart.
  static void ExpectReference(const cli::TOperation& op, TUnitLayout layout, const std::string& text,
                              const std::function<std::size_t()>& nextPart, bool letGo, const std::string& label,
                              std::string_view fullWidthSpace = cli::TByteUnits::kFullWidthSpace) {
    const std::string expected = clitest::Reference(op, layout, text, fullWidthSpace);
    const clitest::TWalkResult got = clitest::WalkInParts(op, layout, text, nextPart, letGo, fullWidthSpace);
    ASSERT_EQ(got.out, expected) << label;
    ASSERT_EQ(got.changed, expected != text) << label << " (changed)";
  }
};

struct TFixture {
  const char* label;
  std::string text;
};

std::string Times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each cut once into two parts, in every layout, let go of or not.
TEST_P(BlockClassifier, FixturesAtBlockEdgesCutEverywhere) {
  const std::string a63(63, 'a');
  const TFixture fixtures[] = {
      {"empty text", ""},
      {"lone CR as a block's last unit", a63 + "\r \n\n\nb"},
      {"CR LF across a block edge", a63 + "\r\n\r\n\r\nb\r\n"},
      {"LF as the unit after a block", std::string(64, ' ') + "\n\n" + a63 + "\n"},
      {"run of blank lines across blocks", "a\n" + Times("\n", 70) + Times(" \t\r\n", 30) + "b\n"},
      {"long blank line start, CR at the end", "a\r\n" + std::string(200, ' ') + "\r"},
      {"long blank line, then CR LF", "a\r\n" + std::string(150, '\t') + "\r\nb"},
      {"marked unit as a block's last unit", std::string(63, ' ') + "x\n\n\n \n"},
      {"marked unit as a block's first unit", std::string(64, ' ') + "x\n\n\n"},
      {"blank last line without terminator", "a\n\n \t "},
      {"only lone CRs", "\r\r \r\r\t\rx\r\r"},
      {"white-space line across blocks", "a\r\n" + Times(" \t", 50) + "\xE3\x80\x80\r\n" + "b"},
      {"U+3000's bytes out of order", "\xE3\x80\r\n\x80\x80\xE3\r\n \xE3\x80\x80\x80\r\n\xE3\x80\x80\r\n"},
      {"white space before LF or lone CR", "  \n\t\r\xE3\x80\x80\r\r\n"},
      {"controls other than space and tab", "\v\r\n \x0C\r\n\0\r\n"s},
      {"long line of white space", Times("\xE3\x80\x80 ", 40) + "\r\n\r\n"},
      // Runs of a block or more that the walk passes over by searches, not
      // masks: their ends at a CR LF, a lone CR, a mark or the text's end.
      {"long run of CR LF lines", "a\r\n" + Times("\r\n", 70) + "b\r\n" + Times("\r\n", 40)},
      {"long run of lone CRs, then LF", "a\r" + Times("\r", 90) + "\n\r\rb"},
      {"blank lines, then a long line of spaces", "a\n\n\n" + std::string(100, ' ') + "x\n"},
  };
  for (const TFixture& f : fixtures) {
    for (const TUnitLayout layout : {TUnitLayout::Bytes, TUnitLayout::Utf16LE, TUnitLayout::Utf16BE}) {
      const std::string text = InLayout(f.text, layout);
      const std::size_t units = text.size() / (layout == TUnitLayout::Bytes ? 1 : 2);
      for (const cli::TOperation& op : kOperations) {
        for (std::size_t cut = 0; cut <= units; ++cut) {
          for (const bool letGo : {false, true}) {
            int part = 0;
            auto nextPart = [&] { return part++ == 0 ? cut : units; };
            ExpectReference(op, layout, text, nextPart, letGo,
                            std::string(f.label) + ", layout " + std::to_string(static_cast<int>(layout)) +
                                ", code " + std::to_string(op.code) + " max " + std::to_string(op.max) +
                                ", cut " + std::to_string(cut) + (letGo ? ", let go" : ""));
          }
        }
      }
    }
  }
}

// Random texts of every terminator mix, given in random parts: lines of
// blank units, of white space and of anything, long stretches now and then
// so that lines and runs cross blocks.
std::string RandomText(std::mt19937& rng) {
  using namespace std::string_literals;
  static const std::string kTerminators[] = {"\r\n", "\r", "\n", ""};
  static const std::string kBlank = " \t\v\0"s;
  static const std::string kWhite[] = {" ", "\t", "\xE3\x80\x80"};
  static const std::string kAny[] = {"a", " ", "\t", "\xE3\x80\x80", "\xE3", "\x80", "\xC3\xA9", "\x0C", "~"};
  auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::string text;
  const std::size_t lines = pick(40);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t length = pick(8) == 0 ? pick(150) : pick(5);
    switch (pick(3)) {
      case 0:
        for (std::size_t k = 0; k < length; ++k) text += kBlank[pick(kBlank.size())];
        break;
      case 1:
        for (std::size_t k = 0; k < length; ++k) text += kWhite[pick(3)];
        break;
      default:
        for (std::size_t k = 0; k < length; ++k) text += kAny[pick(std::size(kAny))];
    }
    text += kTerminators[pick(i + 1 == lines ? 4 : 3)];
  }
  return text;
}

TEST_P(BlockClassifier, RandomTextsInRandomParts) {
  std::mt19937 rng(24);
  for (int i = 0; i < 1500; ++i) {
    const std::string utf8 = RandomText(rng);
    for (const TUnitLayout layout : {TUnitLayout::Bytes, TUnitLayout::Utf16LE, TUnitLayout::Utf16BE}) {
      const std::string text = InLayout(utf8, layout);
      for (const cli::TOperation& op : kOperations) {
        const bool letGo = rng() % 2 == 0;
        const std::size_t most = rng() % 4 == 0 ? 3 : 200;
        auto nextPart = [&] { return static_cast<std::size_t>(rng() % (most + 1)); };
        ExpectReference(op, layout, text, nextPart, letGo,
                        "text " + std::to_string(i) + ", layout " + std::to_string(static_cast<int>(layout)) +
                            ", code " + std::to_string(op.code) + " max " + std::to_string(op.max));
      }
    }
  }
}

// Texts close to what collapse leaves: lines of words, mostly one CR LF
// line between them, now and then a run that collapse changes (two lines, a
// line of white space, an LF or a lone CR). The walk passes over whole
// chunks of blocks of the first kind (4 KiB) without looking at each line:
// a fault there, or where such a chunk ends, shows here.
std::string NearlyCollapsedText(std::mt19937& rng) {
  static const std::string kOdd[] = {"\r\n\r\n", " \r\n", "\n", "\r", "\t\r\n\r\n", "\r\n\n"};
  auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::string text;
  const std::size_t lines = 1 + pick(1500);
  const std::size_t odd = 50 + pick(2000);  // one run in so many changes
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t length = pick(10) == 0 ? pick(200) : pick(20);
    text += static_cast<char>('a' + pick(26));
    for (std::size_t k = 0; k < length; ++k) text += pick(6) == 0 ? ' ' : static_cast<char>('a' + pick(26));
    text += "\r\n";
    if (pick(2) == 0) text += pick(odd) == 0 ? kOdd[pick(std::size(kOdd))] : "\r\n";
  }
  if (pick(2) == 0) text.resize(pick(text.size() + 1));
  return text;
}

TEST_P(BlockClassifier, NearlyCollapsedTextsInRandomParts) {
  std::mt19937 rng(2);
  for (int i = 0; i < 300; ++i) {
    const std::string utf8 = NearlyCollapsedText(rng);
    for (const TUnitLayout layout : {TUnitLayout::Bytes, TUnitLayout::Utf16LE}) {
      const std::string text = InLayout(utf8, layout);
      for (const cli::TOperation& op : {cli::TOperation{2, 0}, cli::TOperation{1, 0}, cli::TOperation{0, 1}}) {
        const bool letGo = rng() % 2 == 0;
        const std::size_t most = rng() % 4 == 0 ? 300 : 20000;
        auto nextPart = [&] { return static_cast<std::size_t>(rng() % (most + 1)); };
        ExpectReference(op, layout, text, nextPart, letGo,
                        "text " + std::to_string(i) + ", layout " + std::to_string(static_cast<int>(layout)) +
                            ", code " + std::to_string(op.code) + " max " + std::to_string(op.max));
      }
    }
  }
}

// collapse's pass over whole chunks (64 blocks) of a text it leaves: lines
// of 97 units, each followed by one CR LF line, the first line longer by
// `shift` so that every place of a blank line comes at a chunk's end. After
// the line that crosses 12 KiB two more blank lines, which collapse
// changes; the blank line before the line that crosses 16 KiB, where the
// walk takes up whole chunks again, and that line's length as the case
// gives them (a line longer than a chunk leaves the blank line open over
// it). Whole and in two parts.
TEST_P(BlockClassifier, CollapsedTextAtChunkEdges) {
  struct TCase {
    const char* label;
    std::string lastBlank;  // before the line that crosses 16 KiB
    std::size_t crossing;   // that line's length
  };
  const TCase cases[] = {
      {"all CR LF", "\r\n", 97},
      {"one tab LF line", "\t\n", 97},
      {"one tab LF line, then a line longer than a chunk", "\t\n", 5000},
      {"one LF line, then a line longer than a chunk", "\n", 5000},
      {"one CR LF line, then a line longer than a chunk", "\r\n", 5000},
  };
  for (const TCase& c : cases) {
    for (std::size_t shift = 0; shift < 202; ++shift) {
      std::string text = std::string(shift, 'b');
      bool odd = false;
      while (text.size() < 30000) {
        const std::size_t end = text.size() + 101;
        const bool last = end <= 4 * 4096 && end + 99 > 4 * 4096;
        text += std::string(97, 'a') + "\r\n" + (last ? c.lastBlank : "\r\n");
        if (last) text += std::string(c.crossing, 'a') + "\r\n\r\n";
        if (!odd && text.size() > 3 * 4096) text += "\r\n\r\n", odd = true;
      }
      for (const std::size_t cut : {text.size(), std::size_t{4096 * 2 + 70}}) {
        int part = 0;
        auto nextPart = [&] { return part++ == 0 ? cut : text.size(); };
        ExpectReference({2, 0}, TUnitLayout::Bytes, text, nextPart, false,
                        std::string(c.label) + ", shift " + std::to_string(shift) + ", cut " + std::to_string(cut));
      }
    }
  }
}

// cp932 and EUC-JP go through the same walk with their own U+3000.
TEST_P(BlockClassifier, OtherFullWidthSpaces) {
  struct TCase {
    const char* label;
    std::string text;
    std::string fullWidthSpace;
  };
  const TCase cases[] = {
      {"cp932", "a\r\n\x81\x40 \r\n\x40\x81\r\n\t\x81\r\n" + Times("\x81\x40", 40) + "\r\nb", "\x81\x40"},
      {"EUC-JP", "a\r\n\xA1\xA1\t\r\n\xA1\r\n" + Times(" \xA1\xA1", 30) + "\r\n", "\xA1\xA1"},
  };
  for (const TCase& c : cases) {
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      int part = 0;
      auto nextPart = [&] { return part++ == 0 ? cut : c.text.size(); };
      ExpectReference({6, 0}, TUnitLayout::Bytes, c.text, nextPart, cut % 2 == 0,
                      std::string(c.label) + ", cut " + std::to_string(cut), c.fullWidthSpace);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWidth, BlockClassifier, clitest::kEveryWidth, clitest::WidthName);

}  // namespace
