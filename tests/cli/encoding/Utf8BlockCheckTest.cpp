// The UTF-8 check fused into the block masks, against the tool's byte-wise
// check and simdjson's (FindInvalidUtf8), and against TUtf8Checker's refusal
// of NUL where it refuses NUL too: the same verdict on every text,
// wherever a sequence falls in a block or its two 32-byte halves, however
// the blocks are split between calls; and the masks MaskBlocks makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encoding/ByteCheck.h"
#include "encoding/Utf.h"
#include "scan/BlockMasks.h"
#include "scan/LineScan.h"
#include "scan/Utf8BlockCheck.h"

namespace {

using namespace std::string_literals;

class FusedUtf8Check : public testing::Test {
 protected:
  void SetUp() override {
    if (cli::UseVectorWidth(cli::TVectorWidth::Avx2) != cli::TVectorWidth::Avx2) {
      GTEST_SKIP() << "the processor lacks AVX2";
    }
  }
};

const cli::TMaskKind kBytes;

// The fused verdict on text, its whole blocks taken `perCall` at a time,
// the last units as the end.
bool FusedWhole(const std::string& text, std::size_t perCall, bool refuseNul = false) {
  const cli::TMaskKind& kind = kBytes;
  cli::TUtf8BlockCheck check;
  check.refuseNul = refuseNul;
  std::vector<cli::TUnitMasks> masks(perCall);
  const std::size_t blocks = text.size() / 64;
  for (std::size_t b = 0; b < blocks; b += perCall) {
    cli::MaskBlocksCheckingUtf8(text.data() + b * 64, std::min(perCall, blocks - b), kind, masks.data(), check);
  }
  if (text.size() % 64 != 0) cli::MaskLastUnitsCheckingUtf8(text.data() + blocks * 64, text.size() % 64, kind, check);
  return check.Whole();
}

// Every way the reference and the fused check could part: one block a
// call, all blocks in one call.
void ExpectSameVerdict(const std::string& text, const std::string& label) {
  const bool valid = cli::FindInvalidUtf8ByteWise(text) == cli::kAllValid;
  ASSERT_EQ(cli::FindInvalidUtf8(text) == cli::kAllValid, valid) << label << " (the references disagree)";
  ASSERT_EQ(FusedWhole(text, 1), valid) << label << ": " << testing::PrintToString(text);
  ASSERT_EQ(FusedWhole(text, 64), valid) << label << ": " << testing::PrintToString(text);
  const bool validWithoutNul = cli::TUtf8Checker(true).Check(text, true).bad == cli::kAllValid;
  ASSERT_EQ(FusedWhole(text, 1, true), validWithoutNul) << label << " (NUL refused): " << testing::PrintToString(text);
  ASSERT_EQ(FusedWhole(text, 64, true), validWithoutNul) << label << " (NUL refused): " << testing::PrintToString(text);
}

struct TSequence {
  const char* label;
  std::string bytes;
};

// One of each rule's edges, well formed and not.
const TSequence kSequences[] = {
    {"first two-byte", "\xC2\x80"},
    {"last two-byte", "\xDF\xBF"},
    {"first three-byte", "\xE0\xA0\x80"},
    {"last before surrogates", "\xED\x9F\xBF"},
    {"first after surrogates", "\xEE\x80\x80"},
    {"U+FFFF", "\xEF\xBF\xBF"},
    {"first four-byte", "\xF0\x90\x80\x80"},
    {"largest code point", "\xF4\x8F\xBF\xBF"},
    {"U+3000", "\xE3\x80\x80"},
    {"NUL", std::string(1, '\0')},
    {"overlong C0", "\xC0\x80"},
    {"overlong C1", "\xC1\xBF"},
    {"overlong three-byte", "\xE0\x9F\xBF"},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF"},
    {"first surrogate", "\xED\xA0\x80"},
    {"last surrogate", "\xED\xBF\xBF"},
    {"above U+10FFFF", "\xF4\x90\x80\x80"},
    {"lead F5", "\xF5\x80\x80\x80"},
    {"lead F8", "\xF8\x88\x80\x80\x80"},
    {"byte FF", "\xFF"},
    {"stray continuation", "\x80"},
    {"two-byte cut by ASCII", "\xC3" "a"},
    {"three-byte cut by ASCII", "\xE3\x81" "a"},
    {"four-byte cut by ASCII", "\xF0\x9F\x98" "a"},
    {"three-byte cut by a lead", "\xE3\x81\xE3\x81\x82"},
    {"continuation too many", "\xE3\x81\x82\x83"},
    {"two-byte cut by the end", "\xC3"},
    {"three-byte cut by the end", "\xE3\x81"},
    {"four-byte cut by the end", "\xF0\x9F\x98"},
};

// Each sequence at every offset of the first three blocks, in ASCII and in
// Japanese text, and just before the end (the last units, a block's end).
TEST_F(FusedUtf8Check, AgreesOnEverySequenceAtEveryOffset) {
  const std::string fillers[] = {"abc def\r\n", "\xE7\xA9\xBA\xE7\x99\xBD\xE8\xA1\x8C \r\n"};
  for (const TSequence& s : kSequences) {
    for (const std::string& filler : fillers) {
      std::string around;
      while (around.size() < 300) around += filler;
      for (std::size_t at = 0; at < 200; ++at) {
        // Back to the start of a character of the filler.
        std::size_t from = at;
        while (from > 0 && (static_cast<unsigned char>(around[from]) & 0xC0) == 0x80) --from;
        ExpectSameVerdict(around.substr(0, from) + s.bytes + around.substr(from), s.label);
        // The sequence as the text's end, its last byte at every place of a block.
        ExpectSameVerdict(around.substr(0, from) + s.bytes, s.label + " at the end"s);
      }
    }
  }
}

// Random texts from characters of every length, some holding NUL, most
// with one byte changed, one inserted or the last one lost.
TEST_F(FusedUtf8Check, AgreesOnRandomTexts) {
  const std::string pieces[] = {"a", " ", "\n", "\xC3\xA9", "\xE3\x80\x80", "\xE7\xA9\xBA", "\xF0\x9F\x98\x80",
                                "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80", "\xDF\xBF", "\xE0\xA0\x80"};
  std::mt19937 rng(24);
  auto pick = [&rng](std::size_t below) { return static_cast<std::size_t>(rng() % below); };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (std::size_t j = pick(120); j > 0; --j) text += pieces[pick(std::size(pieces))];
    // Long ASCII stretches: whole ASCII blocks between others.
    if (pick(4) == 0) text.insert(pick(text.size() + 1), 64 + pick(130), 'x');
    if (pick(4) == 0) text.insert(pick(text.size() + 1), 1, '\0');
    switch (pick(4)) {
      case 1:
        if (!text.empty()) text[pick(text.size())] = static_cast<char>(rng());
        break;
      case 2: text.insert(pick(text.size() + 1), 1, static_cast<char>(0x80 + pick(0x80))); break;
      case 3:
        if (!text.empty()) text.pop_back();
        break;
      default: break;
    }
    ExpectSameVerdict(text, "random text " + std::to_string(i));
  }
}

// A text taken in calls of any number of blocks: the character cut between
// two calls is carried, whichever block ends the call.
TEST_F(FusedUtf8Check, CarriesACharacterAcrossCalls) {
  std::string text;
  while (text.size() < 64 * 9) text += "ab\xE3\x81\x82\xF0\x9F\x98\x80 ";
  text.resize(64 * 9);
  // Back to a character's start, then ASCII padding: whole blocks only.
  while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  text.pop_back();
  text.resize(64 * 9, 'z');
  const bool valid = cli::FindInvalidUtf8ByteWise(text) == cli::kAllValid;
  ASSERT_TRUE(valid);
  for (std::size_t perCall = 1; perCall <= 9; ++perCall) EXPECT_TRUE(FusedWhole(text, perCall)) << perCall;
  // A character the edge of block 4 cuts, cut short.
  std::string broken = text;
  std::size_t edge = 64 * 4;
  while (edge < broken.size() && (static_cast<unsigned char>(broken[edge]) & 0xC0) != 0x80) edge += 64;
  ASSERT_LT(edge, broken.size());
  broken[edge] = 'a';
  ASSERT_NE(cli::FindInvalidUtf8ByteWise(broken), cli::kAllValid);
  for (std::size_t perCall = 1; perCall <= 9; ++perCall) EXPECT_FALSE(FusedWhole(broken, perCall)) << perCall;
}

// Blank bytes a search passed over end the character before them, and
// hold no NUL where NUL is refused.
TEST_F(FusedUtf8Check, BlankBytesPassedOverEndACharacter) {
  struct TCase {
    const char* label;
    std::string before;  // one block
    std::string blank;   // passed over
    bool refuseNul;
    bool whole;
  };
  const std::string nul = " \n"s + '\0' + "\t";
  const TCase cases[] = {
      {"ends on ASCII", std::string(61, 'a') + "\xE3\x81\x82", "\n\n", false, true},
      {"ends on a whole character", std::string(60, 'a') + "\xF0\x9F\x98\x80", "\r\n", false, true},
      {"ends inside a two-byte", std::string(63, 'a') + "\xC3", "\n", false, false},
      {"ends inside a three-byte", std::string(62, 'a') + "\xE3\x81", "\n", false, false},
      {"ends inside a four-byte", std::string(61, 'a') + "\xF0\x9F\x98", "\n", false, false},
      {"stray continuation before", "\x80" + std::string(63, 'a'), "\n", false, false},
      {"NUL passed over", std::string(64, 'a'), nul, false, true},
      {"NUL passed over, refused", std::string(64, 'a'), nul, true, false},
      {"no NUL passed over, refused", std::string(64, 'a'), " \n\x1F", true, true},
  };
  cli::TUnitMasks masks[2];
  const std::string after = "\xE3\x81\x82" + std::string(61, 'b');
  for (const TCase& c : cases) {
    cli::TUtf8BlockCheck check;
    check.refuseNul = c.refuseNul;
    cli::MaskBlocksCheckingUtf8(c.before.data(), 1, kBytes, masks, check);
    check.PassBlank(c.blank.data(), c.blank.size());
    cli::MaskBlocksCheckingUtf8(after.data(), 1, kBytes, masks + 1, check);
    EXPECT_EQ(check.Whole(), c.whole) << c.label;
  }
}

// The masks are MaskBlocks' own, for both kinds of mask on bytes, at every
// alignment of the loads.
TEST_F(FusedUtf8Check, MasksAreTheClassifiersMasks) {
  const cli::TMaskKind kinds[] = {
      {1, cli::TByteOrder::Little, false, {0xE3, 0x80, 0x80}, 3},
      {1, cli::TByteOrder::Little, true, {0xE3, 0x80, 0x80}, 3},
      {1, cli::TByteOrder::Little, true, {0x81, 0x40, 0x81}, 2},
  };
  const std::string alphabet = "\r\n \t\0a\x1F\x21\x40\x80\x81\xE3\xFF"s;
  std::mt19937 rng(7);
  for (const cli::TMaskKind& kind : kinds) {
    for (int i = 0; i < 300; ++i) {
      const std::size_t blocks = 1 + rng() % 5;
      const std::size_t shift = rng() % 32;
      std::string bytes(shift, 'x');
      while (bytes.size() < shift + blocks * 64 + 63) bytes += alphabet[rng() % alphabet.size()];
      const char* p = bytes.data() + shift;
      std::vector<cli::TUnitMasks> fused(blocks), plain(blocks);
      cli::TUtf8BlockCheck check;
      cli::MaskBlocksCheckingUtf8(p, blocks, kind, fused.data(), check);
      cli::MaskBlocks(p, blocks, kind, plain.data());
      for (std::size_t b = 0; b < blocks; ++b) {
        ASSERT_EQ(fused[b].lf, plain[b].lf);
        ASSERT_EQ(fused[b].cr, plain[b].cr);
        ASSERT_EQ(fused[b].mark, plain[b].mark);
        ASSERT_EQ(fused[b].white, plain[b].white);
      }
      const std::size_t units = rng() % 64;
      const cli::TUnitMasks last = cli::MaskLastUnitsCheckingUtf8(p + blocks * 64, units, kind, check);
      const cli::TUnitMasks expected = cli::MaskUnits(p + blocks * 64, units, kind);
      ASSERT_EQ(last.lf, expected.lf);
      ASSERT_EQ(last.cr, expected.cr);
      ASSERT_EQ(last.mark, expected.mark);
      ASSERT_EQ(last.white, expected.white);
    }
  }
}

}  // namespace
