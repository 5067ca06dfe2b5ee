/*
 * The base sink follows every piece as it is put: it tracks whether the output still equals the
 * input, copies short pieces into its block, points at long ones where they lie, and passes what
 * it holds to the subclass's Deliver on Drain. The subclasses only choose where those bytes go:
 * standard output, or the rewrite, which starts at the first difference.
 */
#include "input/Sinks.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "support/AtomicRewrite.h"
#include "support/Descriptor.h"

namespace cli {

void TBufferedSink::Put(std::string_view piece) {
  if (piece.empty()) return;
  // Comparing stops for good at the first difference; Differs gets taken_ before this piece is
  // counted, which is how many bytes matched.
  if (same_ && !SameAsInput(piece)) {
    same_ = false;
    Differs(taken_);
  }
  taken_ += piece.size();
  // While the output equals the input, a sink that does not take unchanged bytes holds nothing, so
  // the piece that first differs is the first one gathered.
  if ((same_ && !TakesUnchanged()) || !KeepsOutput()) return;
  if (piece.size() < shortPiece_) return Gather(piece);
  if (pieces_.size() == IOV_MAX) Drain();
  pieces_.push_back({const_cast<char*>(piece.data()), piece.size()});
  referenced_ = true;
}

// Unchanged stretches point into the input itself; others are compared.
bool TBufferedSink::SameAsInput(std::string_view piece) {
  // Example: inputAt_ 100, an input stretch of 50 bytes, taken_ 120 and a piece of 20 give offset
  // 20, and 40 is at most 50, so the piece is compared in place; a piece that is the input itself
  // is matched by its pointer alone.
  if (taken_ >= inputAt_ && taken_ - inputAt_ + piece.size() <= input_.size()) {
    const char* at = input_.data() + (taken_ - inputAt_);
    return at == piece.data() || std::memcmp(at, piece.data(), piece.size()) == 0;
  }
  if (!readAt_ || !ReadsAgainToCompare()) return false;
  // The scratch is capped at 1 MiB and longer pieces are compared one chunk at a time; a short
  // read counts as different.
  scratch_.resize(std::min<std::size_t>(piece.size(), std::size_t{1} << 20));
  for (std::size_t done = 0; done < piece.size();) {
    const std::size_t size = std::min(piece.size() - done, scratch_.size());
    if (readAt_(taken_ + done, scratch_.data(), size) != size ||
        std::memcmp(scratch_.data(), piece.data() + done, size) != 0) {
      return false;
    }
    done += size;
  }
  return true;
}

void TBufferedSink::Gather(std::string_view piece) {
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(blockSize_);
  // The stretch of the block that the last piece ended grows; a new stretch
  // needs an iovec of its own. Flushing empties both the block and the list.
  const auto extends = [this] {
    return !pieces_.empty() &&
           static_cast<char*>(pieces_.back().iov_base) + pieces_.back().iov_len == block_.get() + gathered_;
  };
  if (gathered_ + piece.size() > blockSize_ || (!extends() && pieces_.size() == IOV_MAX)) Drain();
  char* at = block_.get() + gathered_;
  std::memcpy(at, piece.data(), piece.size());
  if (extends()) {
    pieces_.back().iov_len += piece.size();
  } else {
    pieces_.push_back({at, piece.size()});
  }
  gathered_ += piece.size();
}

void TBufferedSink::Flush() {
  // Copies alone may wait for more; pieces of the callers' memory may not.
  if (holdOnFlush_ && !referenced_ && 2 * gathered_ < blockSize_) return;
  Drain();
}

void TBufferedSink::Drain() {
  if (!pieces_.empty()) Deliver(pieces_.data(), pieces_.size());
  pieces_.clear();
  gathered_ = 0;
  referenced_ = false;
}

void WriteOutput(std::string_view bytes) {
  try {
    WriteAll(STDOUT_FILENO, bytes);
  } catch (const std::system_error& e) {
    throw TOutputFailed(e.code(), "cannot write");
  }
}

void TOutputSink::Deliver(iovec* pieces, std::size_t count) {
  written_ = true;
  try {
    WriteAllPieces(STDOUT_FILENO, pieces, count);
  } catch (const std::system_error& e) {
    throw TOutputFailed(e.code(), "cannot write");
  }
}

void TRewriteSink::Deliver(iovec* pieces, std::size_t count) { rewrite_.Write(pieces, count); }

void TRewriteSink::Differs(std::uint64_t same) { rewrite_.Start(same); }

}  // namespace cli
