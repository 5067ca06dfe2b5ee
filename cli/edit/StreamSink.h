// Where an edit sends its output, piece by piece. Pieces may point into the
// edit's input: they stay valid until Flush returns.
#pragma once

#include <cstddef>
#include <functional>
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

// Hands pieces on to a function: large ones as they are, small ones gathered
// into blocks, so that a text of many short stretches costs few calls.
class TGatheringSink : public TStreamSink {
 public:
  explicit TGatheringSink(const std::function<void(std::string_view)>& to) : to_(to) {}
  void Put(std::string_view piece) override {
    if (piece.size() >= kDirect) {
      Flush();
      to_(piece);
      return;
    }
    block_.append(piece);
    if (block_.size() >= kBlock) Flush();
  }
  void Flush() override {
    if (block_.empty()) return;
    to_(block_);
    block_.clear();
  }

 private:
  static constexpr std::size_t kDirect = std::size_t{1} << 16;
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  const std::function<void(std::string_view)>& to_;
  std::string block_;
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
