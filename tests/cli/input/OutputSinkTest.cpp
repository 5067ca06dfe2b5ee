// The sinks' one buffer: whatever mix of short pieces (copied into its
// block) and long ones (written from where they lie), the bytes come out in
// order, also past a full block and past IOV_MAX pieces in one flush; and
// the output is compared with the input where it first differs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "input/Sinks.h"

namespace {

// Standard output sent to a temporary file while it lives.
class TCapturedOutput {
 public:
  TCapturedOutput() : file_(std::tmpfile()), saved_(dup(STDOUT_FILENO)) {
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~TCapturedOutput() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  std::string Text() const {
    std::string text(static_cast<std::size_t>(lseek(fileno(file_), 0, SEEK_END)), '\0');
    pread(fileno(file_), text.data(), text.size(), 0);
    return text;
  }

 private:
  std::FILE* file_;
  int saved_;
};

struct TSinkCase {
  const char* what;
  std::vector<std::size_t> sizes;  // piece lengths, repeated `times`
  std::size_t times;
  std::size_t flushEvery;  // pieces between flushes
};

TEST(OutputSink, PiecesShortAndLongComeOutInOrder) {
  const std::size_t shortOne = cli::TOutputSink::kShortPiece - 1;
  const std::size_t longOne = cli::TOutputSink::kShortPiece;
  const TSinkCase cases[] = {
      {"short pieces filling the block many times over", {shortOne, 1, 3}, 3000, 100000},
      {"more long pieces than IOV_MAX in one flush", {longOne}, IOV_MAX + 7, 100000},
      {"short and long in turn", {5, longOne, 1, 2 * longOne, shortOne}, 700, 100000},
      {"short and long in turn past IOV_MAX before the block fills", {2, longOne}, IOV_MAX, 100000},
      {"flushed after every few pieces", {7, longOne, 9}, 500, 4},
  };
  for (const TSinkCase& c : cases) {
    std::string source;  // every piece's bytes, distinct from its neighbours'
    for (std::size_t k = 0; k < c.times; ++k) {
      for (std::size_t size : c.sizes) source += std::string(size, static_cast<char>('a' + source.size() % 23));
    }
    const TCapturedOutput captured;
    {
      cli::TOutputSink sink;
      std::size_t at = 0;
      std::size_t put = 0;
      for (std::size_t k = 0; k < c.times; ++k) {
        for (std::size_t size : c.sizes) {
          sink.Put(std::string_view(source).substr(at, size));
          at += size;
          if (++put % c.flushEvery == 0) sink.Flush();
        }
      }
      sink.Flush();
      EXPECT_TRUE(sink.Written());
    }
    EXPECT_EQ(captured.Text(), source) << c.what;
  }
}

// A sink that keeps what follows the first difference, as -i does.
class TAfterChange final : public cli::TBufferedSink {
 public:
  std::string kept;
  std::uint64_t same = static_cast<std::uint64_t>(-1);

 protected:
  void Deliver(iovec* pieces, std::size_t count) override {
    for (std::size_t k = 0; k < count; ++k) kept.append(static_cast<const char*>(pieces[k].iov_base), pieces[k].iov_len);
  }
  void Differs(std::uint64_t at) override { same = at; }
};

TEST(BufferedSink, FindsWhereTheOutputFirstDiffersFromTheInput) {
  struct TCase {
    const char* label;
    std::vector<std::string> pieces;  // "<n": the input's next n bytes, where they lie
    std::uint64_t same;               // -1: no difference
    bool changed;
  };
  const std::uint64_t none = static_cast<std::uint64_t>(-1);
  const std::string input = "line one\r\n\r\nline two\r\n";
  const TCase cases[] = {
      {"the input where it lies", {"<10", "<2", "<10"}, none, false},
      {"copies of the input", {"line one\r\n", "\r\n", "line two\r\n"}, none, false},
      {"a piece that differs", {"<10", "\n", "line two\r\n"}, 10, true},
      {"output that ends early", {"<10", "<2"}, none, true},
      {"output that goes on", {"<10", "<2", "<10", "\r\n"}, 22, true},
      {"a difference inside a piece", {"line one\r\n\r\nline 2"}, 0, true},
  };
  for (const TCase& c : cases) {
    TAfterChange sink;
    sink.Against(0, input);
    std::size_t at = 0;
    std::string expected;
    for (const std::string& piece : c.pieces) {
      const std::string_view put = piece[0] == '<' ? std::string_view(input).substr(at, std::stoul(piece.substr(1)))
                                                   : std::string_view(piece);
      sink.Put(put);
      if (at + put.size() > c.same) expected += put;
      at += put.size();
    }
    sink.Flush();
    EXPECT_EQ(sink.same, c.same) << c.label;
    EXPECT_EQ(sink.Changed(input.size()), c.changed) << c.label;
    EXPECT_EQ(sink.kept, expected) << c.label << ": only what follows the difference goes on";
  }
}

// Output beyond what the sink was shown is compared with the input read
// again where it can be, and counts as different where it cannot.
TEST(BufferedSink, ComparesOutputBeyondItsViewThroughTheInputReadAgain) {
  const std::string input = "abc\r\n\r\n";
  for (const bool readAgain : {true, false}) {
    TAfterChange sink;
    if (readAgain) {
      sink.ReadAgainThrough([&input](std::uint64_t at, char* into, std::size_t size) {
        return std::string_view(input).substr(std::min<std::size_t>(at, input.size())).copy(into, size);
      });
    }
    sink.Against(5, std::string_view(input).substr(5));
    sink.Put("abc\r\n");
    sink.Put(std::string_view(input).substr(5));
    EXPECT_EQ(sink.Changed(input.size()), !readAgain);
  }
}

}  // namespace
