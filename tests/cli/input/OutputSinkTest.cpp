// Standard output's sink: whatever mix of short pieces (copied into its
// block) and long ones (written from where they lie), the bytes come out in
// order, also past a full block and past IOV_MAX pieces in one flush.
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

}  // namespace
