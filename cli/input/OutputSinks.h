// The edited text on its way to standard output: pieces gathered and written
// with one writev per flush, or a whole piece at once.
#pragma once

#include <sys/uio.h>
#include <unistd.h>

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
// flush; throws TOutputFailed.
class TOutputSink : public TStreamSink {
 public:
  void Put(std::string_view piece) override;
  void Flush() override;
  // Whether anything has gone out (every Put is flushed within its read).
  bool Written() const { return written_; }

 private:
  std::vector<iovec> pieces_;
  bool written_ = false;
};

}  // namespace cli
