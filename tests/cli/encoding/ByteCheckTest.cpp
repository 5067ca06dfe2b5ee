// The well-formedness checks of cp932, EUC-JP and UTF-8, whole and part by
// part, and the UTF-16 stand-ins for cp932 and EUC-JP bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoding/ByteCheck.h"
#include "StoredText.h"

namespace {

using cli::kAllValid;

const cli::TCp932Checker kCp932;
const cli::TEucJpChecker kEucJp;
const cli::TUtf8Checker kUtf8;

struct TCheckCase {
  const char* label;
  std::string bytes;
  std::size_t badAt;
};

struct TCheckedEncoding {
  const char* name;
  const cli::TByteChecker& checker;
  std::vector<TCheckCase> cases;
};

const std::vector<TCheckedEncoding> kChecked = {
    {"cp932",
     kCp932,
     {
         {"ASCII and CR LF", "a b\r\n", kAllValid},
         {"half-width kana A1 and DF", "\xA1\xDF", kAllValid},
         {"full-width space, kanji", "\x81\x40\x88\x9F", kAllValid},
         {"NEC row 13 (87 90)", "\x87\x90", kAllValid},
         {"NEC-selected IBM (ED 40) and IBM (FA 40, FC 4B)", "\xED\x40\xFA\x40\xFC\x4B", kAllValid},
         {"user-defined F0 40 and F9 FC", "\xF0\x40\xF9\xFC", kAllValid},
         {"trail bytes 7E and 80", "\x81\x7E\x81\x80", kAllValid},
         {"lead then space", "ab\x81\x20", 2},
         {"lead then 7F", "\x81\x40\x81\x7F", 2},
         {"lead then FD", "\xE0\xFD", 0},
         {"lead then LF", "\x88\n", 0},
         {"lead cut off by the end", "ab\x82", 2},
         {"80 leads nothing", "a\x80", 1},
         {"A0 leads nothing", "\xA0", 0},
         {"FD leads nothing", "\x81\x40\xFD\x40", 2},
     }},
    {"EUC-JP",
     kEucJp,
     {
         {"ASCII", "a\tb\n", kAllValid},
         {"full-width space, kanji", "\xA1\xA1\xB0\xA1", kAllValid},
         {"half-width kana 8E A1 and 8E DF", "\x8E\xA1\x8E\xDF", kAllValid},
         {"JIS X 0212 (8F)", "\x8F\xB0\xA1\x8F\xA1\xA1", kAllValid},
         {"user-defined rows F5 to FE", "\xF5\xA1\xFE\xFE", kAllValid},
         {"half-width kana beyond DF", "a\x8E\xE0", 1},
         {"two-byte then ASCII trail", "\xB0\x41", 0},
         {"8F then one good byte", "\x8F\xA1\x41", 0},
         {"8F cut off by the end", "a\x8F\xA1", 1},
         {"lead cut off by the end", "\xA1\xA1\xB0", 2},
         {"C1 byte 85", "a\x85", 1},
         {"A0 leads nothing", "\xA0\xA1", 0},
         {"FF leads nothing", "\xFF", 0},
     }},
    {"UTF-8",
     kUtf8,
     {
         {"U+3000", "\xE3\x80\x80", kAllValid},
         {"cut off by the end", "a\xE3\x80", 1},
         {"surrogate", "\xED\xA0\x80", 0},
         {"four bytes cut off", "\xF0\x9F\x98", 0},
     }},
};

TEST(ByteCheck, FindsTheFirstByteThatStartsNoCharacter) {
  for (const TCheckedEncoding& encoding : kChecked) {
    for (const TCheckCase& c : encoding.cases) {
      EXPECT_EQ(cli::FindInvalid(c.bytes, encoding.checker), c.badAt) << encoding.name << ": " << c.label;
    }
  }
}

// The lengths of one EUC-JP and one cp932 character cut by the chunk's end.
TEST(ByteCheck, AChunkEndingInsideACharacterLeavesItUnfinished) {
  EXPECT_EQ(kEucJp.Check("a\x8F\xA1", false).unfinished, 2u);
  EXPECT_EQ(kCp932.Check("a\x81", false).unfinished, 1u);
  EXPECT_EQ(kUtf8.Check("\xF0\x9F\x98", false).unfinished, 3u);
  EXPECT_EQ(kCp932.Check("a\x81\x40", false).unfinished, 0u);
  // The last part has no next one to finish it.
  EXPECT_EQ(kCp932.Check("a\x81", true).bad, 1u);
}

// The bytes of text in parts as a stream gives them: each part checked
// after the unfinished bytes of the one before. The offset of the first
// fault, or kAllValid.
std::size_t CheckInParts(const cli::TByteChecker& checker, std::string_view text,
                         const std::vector<std::size_t>& cuts) {
  std::string held;
  std::size_t heldAt = 0;  // the offset of held's first byte in text
  std::size_t from = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
    held += text.substr(from, to - from);
    from = to;
    const cli::TChunkCheck found = checker.Check(held, k == cuts.size());
    if (found.bad != kAllValid) return heldAt + found.bad;
    heldAt += held.size() - found.unfinished;
    held.erase(0, held.size() - found.unfinished);
  }
  return kAllValid;
}

// Every way of cutting each case into three parts (empty ones included)
// finds what the whole check finds.
TEST(ByteCheck, PartsCheckedOneAfterAnotherFindWhatTheWholeTextGives) {
  for (const TCheckedEncoding& encoding : kChecked) {
    for (const TCheckCase& c : encoding.cases) {
      const std::string text = "xy" + c.bytes + "z\xE3";  // a fault or a cut character at the end
      const std::size_t whole = cli::FindInvalid(text, encoding.checker);
      for (std::size_t a = 0; a <= text.size(); ++a) {
        for (std::size_t b = a; b <= text.size(); ++b) {
          ASSERT_EQ(CheckInParts(encoding.checker, text, {a, b}), whole)
              << encoding.name << ": " << c.label << " cut at " << a << ", " << b;
        }
      }
    }
  }
}

// UTF-16 as stored, in both byte orders: the fault and its offset whole,
// and the same wherever two cuts fall (a cut inside a unit or between the
// halves of a pair included).
TEST(ByteCheck, Utf16FaultsWholeAndInParts) {
  struct TUtf16Case {
    const char* label;
    std::u16string units;
    bool oddByte;  // one byte more at the end
    std::size_t bad;
    std::string_view what;
  };
  const TUtf16Case cases[] = {
      {"pairs and U+3000", {u'a', 0xD83D, 0xDE00, 0x3000, u'\r', u'\n', 0xDBFF, 0xDFFF}, false, kAllValid, ""},
      {"empty", {}, false, kAllValid, ""},
      {"lone high surrogate", {u'a', 0xD800, u'b'}, false, 2, "unpaired UTF-16 surrogate"},
      {"lone low surrogate first", {0xDC00, u'a'}, false, 0, "unpaired UTF-16 surrogate"},
      {"high, then a pair", {0xD800, 0xD800, 0xDC00}, false, 0, "unpaired UTF-16 surrogate"},
      {"pair, then a low one", {0xD800, 0xDC00, 0xDC00}, false, 4, "unpaired UTF-16 surrogate"},
      {"high surrogate at the end", {u'a', u'b', 0xDBFF}, false, 4, "unpaired UTF-16 surrogate"},
      {"odd byte", {u'a', u'\n'}, true, 4, "truncated UTF-16 code unit"},
      {"odd byte after a high surrogate", {u'a', 0xD800}, true, 4, "truncated UTF-16 code unit"},
  };
  for (cli::TByteOrder order : {cli::TByteOrder::Little, cli::TByteOrder::Big}) {
    const cli::TUtf16Checker checker(order);
    for (const TUtf16Case& c : cases) {
      std::string bytes = clitest::StoredUtf16(c.units, order == cli::TByteOrder::Big);
      if (c.oddByte) bytes += '\x0A';
      const cli::TChunkCheck whole = checker.Check(bytes, true);
      ASSERT_EQ(whole.bad, c.bad) << c.label;
      ASSERT_EQ(std::string_view(whole.what), c.what) << c.label;
      for (std::size_t a = 0; a <= bytes.size(); ++a) {
        for (std::size_t b = a; b <= bytes.size(); ++b) {
          ASSERT_EQ(CheckInParts(checker, bytes, {a, b}), c.bad) << c.label << " cut at " << a << ", " << b;
        }
      }
    }
    // Two faults: whole, the odd length is told first, as before any unit is read.
    EXPECT_EQ(checker.Check(std::string("\x00\xD8\x00\xD8" "a", 5), true).bad, 4u);
  }
}

// The vector checks of cp932 and EUC-JP must agree with the byte loops on
// every kind of fault, at every place in their 64-byte blocks and across
// them: texts of up to about 400 bytes of characters of every length, with
// a lead byte as a block's last byte as often as not.
TEST(ByteCheck, VectorChecksAgreeWithByteWiseChecks) {
  struct TJapanese {
    const char* name;
    const cli::TByteChecker& checker;
    cli::TChunkCheck (*byteWise)(std::string_view, bool);
    std::vector<std::string> pieces;
    std::vector<std::string> faults;  // a lead and what must not follow it
  };
  const TJapanese encodings[] = {
      {"cp932", kCp932, cli::CheckCp932ByteWise,
       {"a", " ", "\r\n", "\xB1", "\x81\x40", "\x82\xA0", "\x88\x9F", "\xE0\x40", "\xFC\xFC", "\x81\x81", "\x9F\x7E"},
       {"\x81\x7F", "\xFC\xFD", "\x81\x0A", "\xA0", "\xFD"}},
      {"EUC-JP", kEucJp, cli::CheckEucJpByteWise,
       {"a", " ", "\r\n", "\xA1\xA1", "\xA4\xA2", "\xFE\xFE", "\x8E\xB1", "\x8E\xDF", "\x8F\xA1\xFE"},
       {"\x8E\xE0", "\x8E\xA0", "\xA1\x80", "\x8F\xA1\x41", "\xFF"}},
  };
  auto expectAgreement = [](const TJapanese& encoding, const std::string& bytes) {
    for (bool last : {false, true}) {
      const cli::TChunkCheck vector = encoding.checker.Check(bytes, last);
      const cli::TChunkCheck byteWise = encoding.byteWise(bytes, last);
      ASSERT_EQ(vector.bad, byteWise.bad) << encoding.name << ": " << testing::PrintToString(bytes);
      ASSERT_EQ(vector.unfinished, byteWise.unfinished) << encoding.name << ": " << testing::PrintToString(bytes);
    }
  };
  // Each fault at every place around the first two block ends, after one-
  // and two-byte characters.
  for (const TJapanese& encoding : encodings) {
    for (const std::string& fill : {std::string("a"), encoding.pieces[4]}) {
      for (const std::string& fault : encoding.faults) {
        for (std::size_t at = 56; at < 136; ++at) {
          std::string bytes;
          while (bytes.size() < at) bytes += fill;
          bytes += fault;
          while (bytes.size() < 200) bytes += fill;
          expectAgreement(encoding, bytes);
          EXPECT_NE(encoding.byteWise(bytes, true).bad, kAllValid) << encoding.name << ": " << testing::PrintToString(bytes);
        }
      }
    }
  }
  std::mt19937 rng(5);
  auto pick = [&rng](std::size_t top) { return std::uniform_int_distribution<std::size_t>(0, top)(rng); };
  for (const TJapanese& encoding : encodings) {
    for (int i = 0; i < 20000; ++i) {
      std::string bytes;
      const std::size_t count = pick(200);
      for (std::size_t j = 0; j < count; ++j) bytes += encoding.pieces[pick(encoding.pieces.size() - 1)];
      // Most texts get one random byte somewhere, or lose their last byte.
      const std::size_t fault = pick(3);
      if (fault == 1 && !bytes.empty()) bytes[pick(bytes.size() - 1)] = static_cast<char>(pick(255));
      if (fault == 2 && !bytes.empty()) bytes.pop_back();
      expectAgreement(encoding, bytes);
    }
  }
}

}  // namespace
