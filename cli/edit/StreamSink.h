// Where an edit sends its output, piece by piece. Pieces may point into the
// edit's input: they stay valid until Flush returns. The tool's own sinks
// share one buffer (input/Sinks.h); these serve the edits' callers that
// only want the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

class TStreamSink {
 public:
  virtual ~TStreamSink() = default;
  virtual void Put(std::string_view piece) = 0;
  // Delivers what Put took; the pieces' memory may change afterwards.
  virtual void Flush() {}
};

// Drops everything: for asking only whether a text changes.
class TNullSink : public TStreamSink {
 public:
  void Put(std::string_view) override {}
};

// Appends everything to a string.
class TStringSink : public TStreamSink {
 public:
  explicit TStringSink(std::string& out) : out_(out) {}
  void Put(std::string_view piece) override { out_.append(piece); }

 private:
  std::string& out_;
};

}  // namespace cli
