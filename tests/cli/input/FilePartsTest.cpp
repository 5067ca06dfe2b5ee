// Large files checked and edited on several threads: the parts, wherever
// they are cut, must give what one walk over the whole text gives; and read
// whole on several threads, the stretches must give the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "encoding/ByteCheck.h"
#include "support/Descriptor.h"
#include "input/FileParts.h"
#include "input/InputBytes.h"
#include "RandomText.h"
#include "encoding/ContentDetection.h"
#include "input/Sinks.h"
#include "encoding/Utf.h"
#include "scan/Utf8BlockCheck.h"
#include "StoredText.h"
#include "WholeResult.h"

namespace {

using namespace std::string_literals;

// A file holding bytes, gone with the object.
class TBytesFile {
 public:
  explicit TBytesFile(std::string_view bytes) : file_(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
  }
  ~TBytesFile() { std::fclose(file_); }
  TBytesFile(const TBytesFile&) = delete;
  TBytesFile& operator=(const TBytesFile&) = delete;
  int Fd() const { return fileno(file_); }

 private:
  std::FILE* file_;
};

TEST(FileParts, CutsOnlyAfterALineWhoseWholeStartIsSeenAndHoldsMoreThanWhiteSpace) {
  struct TCase {
    std::string bytes;
    std::size_t cut;
  };
  const std::size_t none = std::string_view::npos;
  const TCase cases[] = {
      {"", none},
      {"abc", none},
      {"abc\n", none},               // where the line starts is not known
      {"x\nb\n", 4},                 // after "b"
      {"x\n \n\t\r\n\n", none},      // blank lines only
      {"x\n \nb\r\n", 7},            // CR LF
      {"x\na\rb\n", 6},              // "b" follows a line ended by CR
      {"x\na\r \n", none},           // " " follows a line ended by CR
      {"x\n\xE3\x80\x80\n", 6},      // U+3000 is not blank to a run
      {"x\n\x7F\n", 4},
      {"x\n\x0C\n\xC3\xA9\n", 7},    // a form feed is blank; U+00E9 is not
  };
  for (const TCase& c : cases) EXPECT_EQ(cli::FirstCut(c.bytes), c.cut) << testing::PrintToString(c.bytes);
}

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";

const cli::TOperation kOperations[] = {
    {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0},
    {cli::TOperation::kLimitCode, 0}, {cli::TOperation::kLimitCode, 1}, {cli::TOperation::kLimitCode, 2},
};

using clitest::WholeResult;

TEST(FileParts, PartsOnThreadsGiveTheWholeTextsResult) {
  std::mt19937 rng(31);
  auto pick = [&rng](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(rng);
  };
  std::size_t parts = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string text = clitest::Utf16ToUtf8(testsupport::RandomText(rng, 80));
    const TBytesFile file(text);
    const cli::TPartSizes sizes{pick(1, 24), pick(1, 24)};
    const auto end = static_cast<off_t>(text.size());
    const std::vector<off_t> starts = cli::CutIntoParts(file.Fd(), 0, end, sizes);
    parts += starts.size();
    for (const cli::TOperation& op : kOperations) {
      std::string out;
      cli::TStringOutput sink(out);
      cli::EditInParts(file.Fd(), starts, end, op, kFullWidthSpace, sink, static_cast<unsigned>(pick(1, 4)));
      const std::string whole = WholeResult(op, text);
      ASSERT_EQ(out, whole) << "code " << int(op.code) << " max " << op.max << " parts " << starts.size()
                            << " on " << testing::PrintToString(text);
      ASSERT_EQ(sink.Changed(text.size()), whole != text);
    }
  }
  EXPECT_GT(parts, 600U * 3) << "most texts are cut into several parts";
}

// Detection's four checks over parts (from a line start each) read in
// blocks on threads, merged in order, find what they find over the whole
// text at once: the first NUL and
// UTF-8 fault, whether cp932 and EUC-JP hold, and the first byte above 0x7F.
TEST(FileParts, DetectionInPartsAgreesWithOneCheckOfTheWhole) {
  // ASCII, line ends, NUL, UTF-8 leads and continuations, cp932 and EUC-JP
  // leads and trails, bytes never valid.
  const std::string alphabet = "a\n \n\0\x80\xBF\xC3\xE3\x81\x40\xA1\xA1\x8E\x8F\xFF"s;
  std::mt19937 rng(7);
  auto pick = [&rng](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(rng);
  };
  int fine = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string bytes;
    for (std::size_t n = pick(0, 80); n > 0; --n) bytes += alphabet[pick(0, alphabet.size() - 1)];
    // Well-formed text too, in each encoding, so that every answer is seen.
    if (i % 3 == 0) bytes = clitest::Utf16ToUtf8(testsupport::RandomText(rng, 10) + u"\U0001F600\n");
    if (i % 3 == 1 && i % 2 == 0) bytes = "x\n\x82\xA0 \xB1\n\x81\x40\nab\ncd\n\x88\x9F\n";
    const TBytesFile file(bytes);
    cli::TContentChecks whole;
    whole.Take(0, bytes, true);
    const auto end = static_cast<off_t>(bytes.size());
    cli::TContentFaults parts;
    for (const cli::TContentChecks& part : cli::CheckParts<cli::TContentChecks>(
             file.Fd(), 0, end, static_cast<unsigned>(pick(1, 4)), [] { return cli::TContentChecks(); },
             {pick(1, 12), 4}, pick(1, 9))) {
      parts.Then(part.Faults());
    }
    const cli::TContentFaults want = whole.Faults();
    const auto none = cli::TRunningChecks::kNone;
    const std::string label = testing::PrintToString(bytes);
    ASSERT_EQ(parts.nul, want.nul) << label;
    ASSERT_EQ(parts.utf8, want.utf8) << label;
    ASSERT_EQ(parts.cp932 == none, want.cp932 == none) << label;
    ASSERT_EQ(parts.eucJp == none, want.eucJp == none) << label;
    ASSERT_EQ(parts.firstHigh, want.firstHigh) << label;
    fine += want.utf8 != none && (want.cp932 == none || want.eucJp == none);
  }
  EXPECT_GT(fine, 100) << "texts in cp932 or EUC-JP are among them";
}

TEST(FileParts, PartCutShortByATruncatedFileIsAChangeNotAResult) {
  const std::string text = "words\n\n\nmore words\n\n\nlast\n";
  const TBytesFile file(text);
  const std::vector<off_t> starts = cli::CutIntoParts(file.Fd(), 0, static_cast<off_t>(text.size()), {4, 16});
  ASSERT_GT(starts.size(), 1U);
  ASSERT_EQ(ftruncate(file.Fd(), starts.back()), 0);
  std::string out;
  cli::TStringOutput sink(out);
  EXPECT_THROW(cli::EditInParts(file.Fd(), starts, static_cast<off_t>(text.size()), {2, 0}, kFullWidthSpace, sink, 2),
               cli::TChangedWhileRead);
}

// What --check's single read handed to the check of each part, part by
// part: each thread writes only the parts it reads.
class TSeenByChecks {
 public:
  explicit TSeenByChecks(std::size_t parts) : parts_(parts) {}
  cli::TPartCheck Check() {
    return [this](std::size_t k, std::uint64_t at, std::string_view bytes, bool last) {
      parts_.at(k).push_back({at, std::string(bytes), last});
    };
  }
  // Every byte of text went to the check once, each part from its start to
  // the next one's in stretches that take the last kOverlap bytes again, and
  // the parts start where CutIntoParts cuts: empty when so, else what differs.
  std::string Against(std::string_view text, const std::vector<off_t>& starts) const {
    constexpr std::uint64_t kOverlap = cli::TRunningChecks::kOverlap;
    std::vector<off_t> seenStarts;
    for (const std::vector<TStretch>& part : parts_) {
      if (part.empty()) continue;
      const std::uint64_t start = part.front().at;
      std::uint64_t end = start;
      for (const TStretch& s : part) {
        if (end != start && s.at != end - std::min(kOverlap, end - start)) return "a stretch starts at " + std::to_string(s.at);
        if (s.bytes != text.substr(s.at, s.bytes.size())) return "the bytes at " + std::to_string(s.at);
        if (s.last != (&s == &part.back())) return "last on the wrong stretch at " + std::to_string(s.at);
        end = s.at + s.bytes.size();
      }
      const std::size_t next = seenStarts.size() + 1;
      const std::uint64_t want = next < starts.size() ? static_cast<std::uint64_t>(starts[next]) : text.size();
      if (end != want) return "a part ends at " + std::to_string(end);
      seenStarts.push_back(static_cast<off_t>(start));
    }
    if (seenStarts != starts) return "the parts start elsewhere";
    return "";
  }

 private:
  struct TStretch {
    std::uint64_t at;
    std::string bytes;
    bool last;
  };
  std::vector<std::vector<TStretch>> parts_;
};

// The first NUL and the first UTF-8 fault of a text, as content detection
// finds them.
std::pair<std::uint64_t, std::uint64_t> NulAndUtf8Fault(const std::vector<cli::TContentChecks>& parts) {
  cli::TContentFaults faults;
  for (const cli::TContentChecks& part : parts) faults.Then(part.Faults());
  return {faults.nul, faults.utf8};
}

// --check's single read, wherever the threads find the cuts and however
// short its blocks: the edit's answer, with every byte checked even after
// the first change, or nothing where the parts would be uneven.
TEST(FileParts, CheckInPartsAnswersAsTheWholeTextsEdit) {
  std::mt19937 rng(43);
  auto pick = [&rng](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(rng);
  };
  int uneven = 0;
  int changedLate = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string text = clitest::Utf16ToUtf8(testsupport::RandomText(rng, 80));
    const TBytesFile file(text);
    const std::size_t part = pick(1, 24);
    const cli::TPartSizes sizes{part, pick(1, part)};
    const auto end = static_cast<off_t>(text.size());
    const std::vector<off_t> starts = cli::CutIntoParts(file.Fd(), 0, end, sizes);
    const bool even = cli::EvenParts(starts, end, sizes);
    uneven += !even;
    for (const cli::TOperation& op : kOperations) {
      const std::string whole = WholeResult(op, text);
      TSeenByChecks seen(cli::PartsBeforeCuts(0, end, sizes));
      const std::optional<bool> changed = cli::CheckInParts(
          file.Fd(), 0, end, op, kFullWidthSpace, static_cast<unsigned>(pick(1, 4)), seen.Check(), sizes, pick(1, 9));
      const std::string label = "code " + std::to_string(op.code) + " max " + std::to_string(op.max) + " on " +
                                testing::PrintToString(text);
      if (!even) {
        ASSERT_EQ(changed, std::nullopt) << label;
        continue;
      }
      ASSERT_EQ(changed, std::optional<bool>(whole != text)) << label;
      ASSERT_EQ(seen.Against(text, starts), "") << label;
      changedLate += whole != text && whole.substr(0, starts.back()) == text.substr(0, starts.back());
      if (!cli::FusedUtf8CheckRuns()) continue;
      // With the UTF-8 check along the walk, parts are read whole and a part
      // found well formed skips its check: the same answer, and the NUL
      // (the text's only fault) still found.
      std::vector<cli::TContentChecks> checks(cli::PartsBeforeCuts(0, end, sizes));
      const std::optional<bool> changedAlong = cli::CheckInParts(
          file.Fd(), 0, end, op, kFullWidthSpace, static_cast<unsigned>(pick(1, 4)),
          [&checks](std::size_t k, std::uint64_t at, std::string_view bytes, bool last) {
            checks[k].Take(at, bytes, last);
          },
          sizes, pick(1, 9), true);
      ASSERT_EQ(changedAlong, changed) << label << ", the UTF-8 check along";
      const std::size_t nul = text.find('\0');
      ASSERT_EQ(NulAndUtf8Fault(checks).first, nul == std::string::npos ? cli::TRunningChecks::kNone : nul)
          << label << ", the UTF-8 check along";
    }
  }
  EXPECT_GT(uneven, 20) << "some texts have too few places to cut";
  EXPECT_GT(changedLate, 100) << "many change only in their last part";
}

// Parts that change after parts that do not, a part whose edit is only
// shorter, a cut found only past the first small read of its window, and
// text with nowhere to cut; each on one thread and on three, in blocks
// shorter than a line and longer than the text.
TEST(FileParts, CheckInPartsFindsTheChangeInAnyPart) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "words on a line\n";
  const cli::TPartSizes small{64, 32};
  const cli::TPartSizes large{std::size_t{1} << 14, std::size_t{1} << 13};
  // The line across the cut point ends 5,000 bytes after it: the first cut
  // lies past the first 4 KiB of the window.
  const std::string pastFirstRead = std::string(large.part - 10, 'w') + "\n" + std::string(5009, 'x') + "\ny\n" + lines;
  struct TCase {
    const char* label;
    std::string text;
    std::uint8_t code;
    cli::TPartSizes sizes;
    std::optional<bool> changed;
  };
  const TCase cases[] = {
      {"unchanged", lines + lines, 2, small, false},
      {"a run in a middle part", lines + "a\n\n\nb\n" + lines, 2, small, true},
      {"a run in the last part", lines + lines + "\n\n\n", 2, small, true},
      {"only shorter, at the end", lines + "a\na\n\n", 1, small, true},
      {"a long blank start in a middle part", lines + std::string(100, ' ') + "x\n" + lines, 2, small, false},
      {"nowhere to cut", lines + std::string(300, '\n') + lines, 2, small, std::nullopt},
      {"a cut past the first read", pastFirstRead, 2, large, false},
      {"a cut past the first read, then a run", pastFirstRead + "\n\n\n", 2, large, true},
  };
  for (const TCase& c : cases) {
    const TBytesFile file(c.text);
    const auto end = static_cast<off_t>(c.text.size());
    const std::vector<off_t> starts = cli::CutIntoParts(file.Fd(), 0, end, c.sizes);
    for (const unsigned threads : {1U, 3U}) {
      for (const std::size_t block : {std::size_t{5}, std::size_t{1} << 16}) {
        const std::string label = std::string(c.label) + " on " + std::to_string(threads) + " threads, blocks of " +
                                  std::to_string(block);
        TSeenByChecks seen(cli::PartsBeforeCuts(0, end, c.sizes));
        EXPECT_EQ(cli::CheckInParts(file.Fd(), 0, end, {c.code, 0}, kFullWidthSpace, threads, seen.Check(), c.sizes,
                                    block),
                  c.changed)
            << label;
        if (c.changed) {
          EXPECT_EQ(seen.Against(c.text, starts), "") << label;
        }
      }
    }
  }
}

// Where the walk checks UTF-8 on its own loads, a part it finds well formed
// skips the part check; any other part must still reach it whole: a fault
// after the part's own change, at the end of a part, in a blank run the
// walk passes over, and in a part read after the change (checked, not
// walked). On one thread the parts come in order, on three in any order.
TEST(FileParts, CheckInPartsWithTheUtf8CheckAlongLetsNoFaultPass) {
  if (!cli::FusedUtf8CheckRuns()) GTEST_SKIP() << "the UTF-8 check along the walk needs AVX2";
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "words on a line\n";  // 640 bytes: lines start at multiples of 16
  const cli::TPartSizes sizes{256, 64};
  const std::string run = std::string(150, '\n');
  struct TCase {
    const char* label;
    std::string text;
  };
  const TCase cases[] = {
      {"well formed, unchanged", lines + "\xE7\xA9\xBA\n" + lines},
      {"well formed, changed", lines + "\xE7\xA9\xBA\n\n\n" + lines},
      {"a bad byte in a middle part", lines + "\xFF\n" + lines},
      {"a bad byte after its part's change", lines + "x\n\n\ny\xC0\xAF\n" + lines},
      // The part from 544 ends after the line from 770, just past a window's start.
      {"a cut character ending a part", lines + lines.substr(0, 128) + "a\nb\xE3\x81\n" + lines},
      {"a NUL in a blank run", lines + "x" + run + std::string(1, '\0') + run + lines},
      {"a NUL in an unchanged part", lines + "a\0b\n" + lines},
      {"a bad byte in a part after the change", "\n\n\n" + lines + lines + "\xF4\x90\x80\x80\n"},
  };
  for (const TCase& c : cases) {
    const TBytesFile file(c.text);
    const auto end = static_cast<off_t>(c.text.size());
    ASSERT_TRUE(cli::EvenParts(cli::CutIntoParts(file.Fd(), 0, end, sizes), end, sizes)) << c.label;
    std::vector<cli::TContentChecks> whole(1);
    whole[0].Take(0, c.text, true);
    const cli::TOperation collapse{2, 0};
    const bool changes = WholeResult(collapse, c.text) != c.text;
    for (const unsigned threads : {1U, 3U}) {
      for (const std::size_t block : {std::size_t{7}, std::size_t{1} << 16}) {
        const std::string label =
            std::string(c.label) + " on " + std::to_string(threads) + " threads, blocks of " + std::to_string(block);
        std::vector<cli::TContentChecks> checks(cli::PartsBeforeCuts(0, end, sizes));
        std::vector<char> seen(checks.size(), 0);
        const std::optional<bool> changed = cli::CheckInParts(
            file.Fd(), 0, end, collapse, kFullWidthSpace, threads,
            [&](std::size_t k, std::uint64_t at, std::string_view bytes, bool last) {
              seen[k] = 1;
              checks[k].Take(at, bytes, last);
            },
            sizes, block, true);
        EXPECT_EQ(changed, std::optional<bool>(changes)) << label;
        EXPECT_EQ(NulAndUtf8Fault(checks), NulAndUtf8Fault(whole)) << label;
        if (!changes && NulAndUtf8Fault(whole) == NulAndUtf8Fault({})) {
          EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 0) << label << ": the walk's check is enough";
        }
      }
    }
  }
}

TEST(FileParts, CheckInPartsOfAFileCutShortIsAChangeNotAnAnswer) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "words on a line\n";
  for (const unsigned threads : {1U, 3U}) {
    const TBytesFile file(text);
    ASSERT_EQ(ftruncate(file.Fd(), static_cast<off_t>(text.size() / 2)), 0);
    TSeenByChecks seen(cli::PartsBeforeCuts(0, static_cast<off_t>(text.size()), {64, 32}));
    EXPECT_THROW(cli::CheckInParts(file.Fd(), 0, static_cast<off_t>(text.size()), {2, 0}, kFullWidthSpace, threads,
                                   seen.Check(), {64, 32}, 16),
                 cli::TChangedWhileRead)
        << threads << " threads";
  }
}

// Read whole from an offset, on one thread or, from 4 MiB on, in stretches
// on several (sizes not a whole number of pages included); the descriptor
// then stands after the text, as after read(2).
TEST(InputBytes, ReadsTheFileFromItsOffsetToItsEnd) {
  std::mt19937 rng(9);
  for (const std::size_t size : {std::size_t{1}, std::size_t{5000}, (std::size_t{4} << 20) - 1,
                                 (std::size_t{4} << 20) + 12345, std::size_t{9} << 20}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    const TBytesFile file(bytes);
    for (const off_t at : {off_t{0}, off_t{3}}) {
      if (static_cast<std::size_t>(at) >= size) continue;
      const cli::TInputBytes input(file.Fd(), at, static_cast<std::int64_t>(size));
      EXPECT_TRUE(input.View() == std::string_view(bytes).substr(static_cast<std::size_t>(at)))
          << size << " bytes from " << at;
      EXPECT_EQ(lseek(file.Fd(), 0, SEEK_CUR), static_cast<off_t>(size)) << size << " bytes from " << at;
    }
  }
}

TEST(FileParts, FewPlacesToCutAreNotEvenParts) {
  const cli::TPartSizes sizes{10, 4};
  EXPECT_TRUE(cli::EvenParts({0, 12, 25}, 60, sizes));
  EXPECT_FALSE(cli::EvenParts({0, 12, 25}, 66, sizes));
  EXPECT_FALSE(cli::EvenParts({0, 41}, 50, sizes));
}

}  // namespace
