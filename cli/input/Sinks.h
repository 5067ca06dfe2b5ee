// Where an edited input goes, behind one buffer in the manner of LLVM's
// raw_ostream: the base gathers the pieces and compares them with the
// input they replace; a sink only says where the bytes go (standard output,
// the temporary file of -i, nowhere for --check).
#pragma once

#include "support/Pieces.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "edit/StreamSink.h"

namespace cli {

// Reads up to size bytes of the input from offset `at` into `into`; how many.
using TInputReadAt = std::function<std::size_t(std::uint64_t at, char* into, std::size_t size)>;

// Invariant: pieces_ point into memory the callers keep until Flush (then
// referenced_ is set), or into block_[0, gathered_); while same_ holds, the first taken_ bytes put equal
// the input's first taken_ bytes.
class TBufferedSink : public TStreamSink {
 public:
  // Pieces shorter than shortPiece are copied into a block of blockSize;
  // with holdOnFlush, a Flush that finds every piece copied keeps them
  // until the block is half full (Drain delivers the rest).
  explicit TBufferedSink(std::size_t shortPiece = kShortPiece, std::size_t blockSize = kBlockSize,
                         bool holdOnFlush = false)
      : shortPiece_(shortPiece), blockSize_(blockSize), holdOnFlush_(holdOnFlush) {}
  TBufferedSink(const TBufferedSink&) = delete;
  TBufferedSink& operator=(const TBufferedSink&) = delete;

  void Put(std::string_view piece) final;
  void Flush() final;
  // Delivers everything held.
  void Drain();

  // The input that coming pieces are made from: its bytes from offset `at`.
  // Bytes of the input outside it are read through readAt, when the input
  // can be read again (a file), else count as different.
  void Against(std::uint64_t at, std::string_view input) {
    inputAt_ = at - base_;
    input_ = input;
  }
  void ReadAgainThrough(TInputReadAt readAt) { readAt_ = std::move(readAt); }
  // Offsets given to Against count from base: where the input starts in its file.
  void InputFrom(std::uint64_t base) { base_ = base; }

  // Whether anything has gone out where others see it.
  virtual bool Written() const { return false; }
  // Whether the sink may want no more before the input ends (GoOn).
  virtual bool MayStop() const { return false; }

  // Asked by whoever feeds the edit, between feeds: whether more output is
  // wanted. --check wants none once the text has changed.
  virtual bool GoOn() const { return true; }

  // Whether the output differs from the input, which was inputSize bytes
  // long, once all was put.
  bool Changed(std::uint64_t inputSize) const { return !same_ || taken_ != inputSize; }
  // How many bytes were put.
  std::uint64_t Taken() const { return taken_; }
  // Whether the output differs so far.
  bool ChangedSoFar() const { return !same_; }

  // Pieces shorter than this are copied into the block.
  static constexpr std::size_t kShortPiece = 512;
  static constexpr std::size_t kBlockSize = std::size_t{1} << 17;

 protected:
  // Where the bytes go: all of them, in order.
  virtual void Deliver(iovec* pieces, std::size_t count) = 0;
  // Whether output equal to the input goes on too (standard output), or
  // only what follows the first difference (a rewrite, a check).
  virtual bool TakesUnchanged() const { return false; }
  // The output first differs from the input after its first `same` bytes.
  virtual void Differs(std::uint64_t same) { (void)same; }
  // Whether the bytes go anywhere: a sink that throws them away is spared
  // gathering them (and the block's memory).
  virtual bool KeepsOutput() const { return true; }
  // Whether output beyond the input shown is compared with the input read
  // again; else it counts as different.
  virtual bool ReadsAgainToCompare() const { return true; }

 private:
  bool SameAsInput(std::string_view piece);
  void Gather(std::string_view piece);

  std::size_t shortPiece_;
  std::size_t blockSize_;
  bool holdOnFlush_;
  std::vector<iovec> pieces_;
  std::unique_ptr<char[]> block_;
  std::size_t gathered_ = 0;
  bool referenced_ = false;  // a piece of pieces_ points outside the block
  std::uint64_t taken_ = 0;
  bool same_ = true;
  std::uint64_t base_ = 0;
  std::uint64_t inputAt_ = 0;
  std::string_view input_;
  TInputReadAt readAt_;
  std::vector<char> scratch_;
};

// Standard output failed: the run ends at once.
struct TOutputFailed : std::system_error {
  using std::system_error::system_error;
};

// Writes all of bytes to standard output; throws TOutputFailed.
void WriteOutput(std::string_view bytes);

// Standard output: every piece, one writev a flush. Short pieces are copied
// into the block: the kernel copies many short pieces into a file far slower
// than the same bytes in one (bench/cli_vs_peers.sh, one core). Whether the
// text changed is asked of --check and -i only, so a long blank line start
// read again for output is not read a third time to compare it.
class TOutputSink final : public TBufferedSink {
 public:
  bool Written() const override { return written_; }

 protected:
  void Deliver(iovec* pieces, std::size_t count) override;
  bool TakesUnchanged() const override { return true; }
  bool ReadsAgainToCompare() const override { return false; }

 private:
  bool written_ = false;
};

// --check: nothing goes anywhere, and nothing more is wanted once the text
// has changed.
class TCheckSink final : public TBufferedSink {
 public:
  bool GoOn() const override { return !ChangedSoFar(); }
  bool MayStop() const override { return true; }

 protected:
  void Deliver(iovec*, std::size_t) override {}
  bool KeepsOutput() const override { return false; }
};

// Appends the output to a string: for edits whose caller wants the text.
class TStringOutput final : public TBufferedSink {
 public:
  explicit TStringOutput(std::string& out) : out_(out) {}

 protected:
  void Deliver(iovec* pieces, std::size_t count) override {
    for (std::size_t k = 0; k < count; ++k) out_.append(static_cast<const char*>(pieces[k].iov_base), pieces[k].iov_len);
  }
  bool TakesUnchanged() const override { return true; }

 private:
  std::string& out_;
};

class TFileRewrite;

// -i: the output goes into the rewrite once it differs from the file; a
// text that does not change writes nothing. Writes into a new file go in
// blocks of at least 1 MiB: one call for each part edited would cost more.
class TRewriteSink final : public TBufferedSink {
 public:
  explicit TRewriteSink(TFileRewrite& rewrite)
      : TBufferedSink(std::size_t{1} << 16, std::size_t{1} << 21, true), rewrite_(rewrite) {}

 protected:
  void Deliver(iovec* pieces, std::size_t count) override;
  void Differs(std::uint64_t same) override;

 private:
  TFileRewrite& rewrite_;
};

}  // namespace cli
