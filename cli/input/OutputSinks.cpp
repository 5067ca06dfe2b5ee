#include "input/OutputSinks.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "support/Descriptor.h"

namespace cli {

void WriteOutput(std::string_view bytes) {
  try {
    WriteAll(STDOUT_FILENO, bytes);
  } catch (const std::system_error& e) {
    throw TOutputFailed(e.code(), "cannot write");
  }
}

void TOutputSink::Put(std::string_view piece) {
  if (piece.empty()) return;
  written_ = true;
  if (piece.size() < kShortPiece) return Gather(piece);
  if (pieces_.size() == IOV_MAX) Flush();
  pieces_.push_back({const_cast<char*>(piece.data()), piece.size()});
}

void TOutputSink::Gather(std::string_view piece) {
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
  // The stretch of the block that the last piece ended grows; a new stretch
  // needs an iovec of its own. Flushing empties both the block and the list.
  const auto extends = [this] {
    return !pieces_.empty() &&
           static_cast<char*>(pieces_.back().iov_base) + pieces_.back().iov_len == block_.get() + gathered_;
  };
  if (gathered_ + piece.size() > kBlockSize || (!extends() && pieces_.size() == IOV_MAX)) Flush();
  char* at = block_.get() + gathered_;
  std::memcpy(at, piece.data(), piece.size());
  if (extends()) {
    pieces_.back().iov_len += piece.size();
  } else {
    pieces_.push_back({at, piece.size()});
  }
  gathered_ += piece.size();
}

void TOutputSink::Flush() {
  std::size_t first = 0;
  while (first < pieces_.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(pieces_.size() - first, IOV_MAX));
    ssize_t done = writev(STDOUT_FILENO, pieces_.data() + first, count);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      // The one writer of the tool reports the failure its own way.
      WriteOutput(std::string_view(static_cast<char*>(pieces_[first].iov_base), pieces_[first].iov_len));
      ++first;
      continue;
    }
    while (done > 0 && static_cast<std::size_t>(done) >= pieces_[first].iov_len) {
      done -= static_cast<ssize_t>(pieces_[first].iov_len);
      ++first;
    }
    if (done > 0) {
      pieces_[first].iov_base = static_cast<char*>(pieces_[first].iov_base) + done;
      pieces_[first].iov_len -= static_cast<std::size_t>(done);
    }
  }
  pieces_.clear();
  gathered_ = 0;
}

}  // namespace cli
