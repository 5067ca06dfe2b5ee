// The UTF-8 check that rides along the walk of bytes (CheckUtf8Along): it
// must see every byte the walk reads, those its searches pass over in blank
// runs included, and leave the walk's output as it was. Its verdict is the
// tool's check with NUL refused; every operation, the texts fed whole.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "edit/BlankLineStream.h"
#include "edit/StreamSink.h"
#include "encoding/ByteCheck.h"
#include "scan/LineScan.h"
#include "scan/Utf8BlockCheck.h"

namespace {

using namespace std::string_literals;

const cli::TOperation kOperations[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {0, 0}, {0, 1}};

class WalkUtf8Check : public testing::Test {
 protected:
  void SetUp() override {
    if (cli::UseVectorWidth(cli::TVectorWidth::Avx2) != cli::TVectorWidth::Avx2) {
      GTEST_SKIP() << "the processor lacks AVX2";
    }
  }

  // The walk with the check along against the walk alone and the check alone.
  static void ExpectWalkAndVerdict(const std::string& text, const std::string& label) {
    const bool wellFormed = cli::TUtf8Checker(true).Check(text, true).bad == cli::kAllValid;
    for (const cli::TOperation& op : kOperations) {
      std::string alone, along;
      cli::TStringSink aloneSink(alone), alongSink(along);
      cli::TBlankLineStream(op).Feed(text, true, aloneSink);
      cli::TBlankLineStream walk(op);
      cli::TUtf8BlockCheck check;
      check.refuseNul = true;
      walk.CheckUtf8Along(check);
      ASSERT_EQ(walk.Feed(text, true, alongSink), text.size()) << label;
      ASSERT_EQ(along, alone) << label << ", operation " << int{op.code};
      ASSERT_EQ(check.Whole(), wellFormed) << label << ", operation " << int{op.code} << ": "
                                           << testing::PrintToString(text);
    }
  }
};

// A fault just before, inside and just after a blank run long enough for
// the walk to pass over by searches, at every offset in its block.
TEST_F(WalkUtf8Check, SeesTheBytesAroundBlankRunsItPassesOver) {
  const std::string faults[] = {"", "\xE3\x81", "\x80", "\xC0\xAF", "\xED\xA0\x80", std::string(1, '\0'),
                                "\xF0\x9F\x98"};
  const std::string runs[] = {std::string(300, '\n'), std::string(200, ' ') + "\r\n" + std::string(150, '\t'),
                              "\r\n\r\n\r\n" + std::string(180, '\r')};
  for (const std::string& fault : faults) {
    for (const std::string& run : runs) {
      for (std::size_t at = 0; at < 70; ++at) {
        const std::string line = std::string(at, 'a') + "\xE7\xA9\xBA";
        ExpectWalkAndVerdict(line + fault + run + "\xE8\xA1\x8C\n", "fault before the run");
        ExpectWalkAndVerdict(line + "\n" + run + fault + "x\n", "fault after the run");
        ExpectWalkAndVerdict(line + "\n" + run.substr(0, 100) + fault + run, "fault inside the run");
        ExpectWalkAndVerdict(line + "\n" + run + fault, "fault at the end");
      }
    }
  }
}

// Random lines, blank runs and characters, some with a fault.
TEST_F(WalkUtf8Check, AgreesOnRandomTexts) {
  const std::string pieces[] = {"a", "word ", "\n", "\r\n", "\r", "\n\n\n\n", " \t", "\xE3\x80\x80",
                                "\xE7\xA9\xBA", "\xC3\xA9", "\xF0\x9F\x98\x80", std::string(90, '\n')};
  const std::string faults[] = {"\x80", "\xFF", "\xE3\x81", "\xC0\xAF", std::string(1, '\0'), "\xF4\x90\x80\x80"};
  std::mt19937 rng(42);
  for (int i = 0; i < 1500; ++i) {
    std::string text;
    for (std::size_t j = rng() % 200; j > 0; --j) text += pieces[rng() % std::size(pieces)];
    if (rng() % 2 == 0) text.insert(rng() % (text.size() + 1), faults[rng() % std::size(faults)]);
    ExpectWalkAndVerdict(text, "random text " + std::to_string(i));
  }
}

}  // namespace
