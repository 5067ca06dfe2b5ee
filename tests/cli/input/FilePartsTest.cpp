// Large files checked and edited on several threads: the parts, wherever
// they are cut, must give what one walk over the whole text gives; and read
// whole on several threads, the stretches must give the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "encoding/ByteCheck.h"
#include "support/Descriptor.h"
#include "input/FileParts.h"
#include "input/InputBytes.h"
#include "RandomText.h"
#include "edit/StreamSink.h"
#include "encoding/Utf.h"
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
      cli::TStringSink sink(out);
      const bool changed = cli::EditInParts(file.Fd(), starts, end, op, sink, static_cast<unsigned>(pick(1, 4)));
      const std::string whole = WholeResult(op, text);
      ASSERT_EQ(out, whole) << "code " << int(op.code) << " max " << op.max << " parts " << starts.size()
                            << " on " << testing::PrintToString(text);
      ASSERT_EQ(changed, whole != text);
    }
  }
  EXPECT_GT(parts, 600U * 3) << "most texts are cut into several parts";
}

TEST(FileParts, ChecksInPartsAgreeWithOneCheckOfTheWhole) {
  // Lead, continuation and ASCII bytes, NUL and bytes never valid.
  const std::string alphabet = "a\n\0\x80\xBF\xC3\xE3\xF0\xF4\xC0\xFF"s;
  std::mt19937 rng(7);
  auto pick = [&rng](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(rng);
  };
  int bad = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string bytes;
    for (std::size_t n = pick(0, 60); n > 0; --n) bytes += alphabet[pick(0, alphabet.size() - 1)];
    // Valid text too, so that both answers are seen.
    if (i % 2 == 0) bytes = clitest::Utf16ToUtf8(testsupport::RandomText(rng, 10) + u"\U0001F600");
    const TBytesFile file(bytes);
    for (const bool refuseNul : {false, true}) {
      const cli::TUtf8Checker checker(refuseNul);
      const bool whole = checker.Check(bytes, true).bad == cli::kAllValid;
      const bool parts = cli::CheckInParts(file.Fd(), 0, static_cast<off_t>(bytes.size()), checker,
                                           static_cast<unsigned>(pick(1, 4)), {pick(1, 9), 4});
      ASSERT_EQ(parts, whole) << testing::PrintToString(bytes);
      bad += whole ? 0 : 1;
    }
  }
  EXPECT_GT(bad, 100);
  EXPECT_LT(bad, 7900);
}

TEST(FileParts, PartCutShortByATruncatedFileIsAChangeNotAResult) {
  const std::string text = "words\n\n\nmore words\n\n\nlast\n";
  const TBytesFile file(text);
  const std::vector<off_t> starts = cli::CutIntoParts(file.Fd(), 0, static_cast<off_t>(text.size()), {4, 16});
  ASSERT_GT(starts.size(), 1U);
  ASSERT_EQ(ftruncate(file.Fd(), starts.back()), 0);
  std::string out;
  cli::TStringSink sink(out);
  EXPECT_THROW(cli::EditInParts(file.Fd(), starts, static_cast<off_t>(text.size()), {2, 0}, sink, 2),
               cli::TChangedWhileRead);
}

// Read whole from where the descriptor stands, on one thread or, from
// 4 MiB on, in stretches on several (sizes not a whole number of pages
// included); the descriptor then stands after the text, as after read(2).
TEST(InputBytes, ReadsTheFileFromItsOffsetToItsEnd) {
  std::mt19937 rng(9);
  for (const std::size_t size : {std::size_t{1}, std::size_t{5000}, (std::size_t{4} << 20) - 1,
                                 (std::size_t{4} << 20) + 12345, std::size_t{9} << 20}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    const TBytesFile file(bytes);
    for (const off_t at : {off_t{0}, off_t{3}}) {
      if (static_cast<std::size_t>(at) >= size) continue;
      ASSERT_EQ(lseek(file.Fd(), at, SEEK_SET), at);
      const cli::TInputBytes input(file.Fd());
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
