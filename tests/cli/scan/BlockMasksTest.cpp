// The block masks at every width this processor has, against the plain
// per-unit form, for every kind of mask: bytes and UTF-16 units in both byte
// orders, with units whose other byte is a line break or a space (so that a
// wrong byte order or a wrong lane order shows).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EveryWidth.h"
#include "scan/BlockMasks.h"
#include "scan/LineScan.h"

namespace {

using cli::TVectorWidth;

class BlockMasks : public testing::TestWithParam<TVectorWidth> {
 protected:
  void SetUp() override {
    if (cli::UseVectorWidth(GetParam()) != GetParam()) GTEST_SKIP() << "the processor lacks this width";
  }
  void TearDown() override { cli::UseVectorWidth(TVectorWidth::Avx2); }
};

struct TKindCase {
  const char* label;
  cli::TMaskKind kind;
};

std::vector<TKindCase> Kinds() {
  std::vector<TKindCase> cases;
  for (const bool whitespace : {false, true}) {
    cli::TMaskKind bytes{1, cli::TByteOrder::Little, whitespace, {0xE3, 0x80, 0x80}, 3};
    cli::TMaskKind cp932{1, cli::TByteOrder::Little, whitespace, {0x81, 0x40, 0x81}, 2};
    cli::TMaskKind little{2, cli::TByteOrder::Little, whitespace, {0x3000, 0x3000, 0x3000}, 1};
    cli::TMaskKind big{2, cli::TByteOrder::Big, whitespace, {0x3000, 0x3000, 0x3000}, 1};
    cases.push_back({whitespace ? "UTF-8 white" : "bytes", bytes});
    cases.push_back({whitespace ? "cp932 white" : "bytes again", cp932});
    cases.push_back({whitespace ? "UTF-16LE white" : "UTF-16LE", little});
    cases.push_back({whitespace ? "UTF-16BE white" : "UTF-16BE", big});
  }
  return cases;
}

TEST_P(BlockMasks, EveryWidthGivesThePerUnitMasks) {
  using namespace std::string_literals;
  // Bytes that are, or pair into, every unit the masks tell apart.
  const std::string alphabet = "\r\n \t\0a\x1F\x21\x30\x40\x80\x81\xE3\xFF\x0B"s;
  std::mt19937 rng(21);
  for (const TKindCase& c : Kinds()) {
    const std::size_t blockBytes = 64 * c.kind.unitSize;
    for (int i = 0; i < 300; ++i) {
      const std::size_t blocks = 1 + rng() % 5;
      std::string bytes;
      while (bytes.size() < blocks * blockBytes + 1) {
        const char b = alphabet[rng() % alphabet.size()];
        bytes.append(rng() % 6 == 0 ? 1 + rng() % 40 : 1, b);
      }
      // Loads at every alignment.
      const std::size_t shift = rng() % 32;
      bytes.insert(0, shift, 'x');
      const char* p = bytes.data() + shift;
      std::vector<cli::TUnitMasks> masks(blocks);
      cli::MaskBlocks(p, blocks, c.kind, masks.data());
      for (std::size_t b = 0; b < blocks; ++b) {
        const cli::TUnitMasks expected = cli::MaskUnits(p + b * blockBytes, 63, c.kind);
        const cli::TUnitMasks last = cli::MaskUnits(p + b * blockBytes + 63 * c.kind.unitSize, 1, c.kind);
        ASSERT_EQ(masks[b].lf, expected.lf | last.lf << 63) << c.label;
        ASSERT_EQ(masks[b].cr, expected.cr | last.cr << 63) << c.label;
        ASSERT_EQ(masks[b].mark, expected.mark | last.mark << 63) << c.label;
        ASSERT_EQ(masks[b].white, expected.white | last.white << 63) << c.label;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWidth, BlockMasks, clitest::kEveryWidth, clitest::WidthName);

}  // namespace
