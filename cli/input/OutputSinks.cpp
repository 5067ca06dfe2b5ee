#include "input/OutputSinks.h"

#include <cerrno>
#include <climits>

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
  if (pieces_.size() == IOV_MAX) Flush();
  pieces_.push_back({const_cast<char*>(piece.data()), piece.size()});
  written_ = true;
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
}

}  // namespace cli
