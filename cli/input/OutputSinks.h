// The edited text on its way to standard output: pieces gathered and written
// with one writev per flush, or a whole piece at once.
#pragma once

#include <sys/uio.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "edit/StreamSink.h"

namespace cli {

// Standard output failed: the run ends at once.
struct TOutputFailed : std::system_error {
  using std::system_error::system_error;
};

// Writes all of bytes to standard output; throws TOutputFailed.
void WriteOutput(std::string_view bytes);

// Collects pieces and writes them to standard output with one writev per
// flush; throws TOutputFailed. Short pieces are copied into a block, one
// iovec for each stretch of them: the kernel copies many short pieces into
// a file far slower than the same bytes in one (bench/cli_vs_peers.sh, one
// core). Invariant: pieces_ point into memory the callers keep until
// Flush, or into block_[0, gathered_).
class TOutputSink : public TStreamSink {
 public:
  void Put(std::string_view piece) override;
  void Flush() override;
  // Whether anything has gone out (every Put is flushed within its read).
  bool Written() const { return written_; }

  // Pieces shorter than this are copied into the block.
  static constexpr std::size_t kShortPiece = 512;
  static constexpr std::size_t kBlockSize = std::size_t{1} << 17;

 private:
  void Gather(std::string_view piece);

  std::vector<iovec> pieces_;
  std::unique_ptr<char[]> block_;
  std::size_t gathered_ = 0;
  bool written_ = false;
};

// Where a run's edited text goes: standard output, or nowhere when the run
// only checks whether the text would change.
class TTextOutput {
 public:
  explicit TTextOutput(bool check) : check_(check) {}
  TStreamSink& Sink() { return check_ ? static_cast<TStreamSink&>(none_) : out_; }
  // Whether anything has gone to standard output.
  bool Written() const { return out_.Written(); }

 private:
  bool check_;
  TOutputSink out_;
  TNullSink none_;
};

}  // namespace cli
