// An operation on input that arrives in parts (a pipe, a terminal, a file
// read part by part), on the whole text or on lines A to B: each part is
// checked, edited as far as its lines are complete and sent on at once.
// Memory holds one read and the blank start of the current line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "edit/BlankLineStream.h"
#include "edit/StreamSink.h"
#include "encoding/ByteCheck.h"
#include "lines/LineRangeWalk.h"

namespace cli {

// Invariant: buffer_[0, held_) is input not yet used, starting at input
// offset offset_; its first checked_ bytes are known to be well formed.
class TStreamEditor {
 public:
  // offset: where the edited bytes start in the input (after a byte-order
  // mark); lines: only those are edited (--lines), the rest passes on.
  TStreamEditor(const TOperation& op, const TByteChecker& checker, TStreamSink& sink, std::size_t offset = 0,
                const std::optional<TLineRange>& lines = std::nullopt);

  // Room for at least n more bytes of input; Commit(k) takes the first k.
  char* Reserve(std::size_t n);
  // Edits what the input completes and flushes the sink. Throws TDecodeError
  // at the first fault; what was flushed before stays.
  void Commit(std::size_t n);
  void Write(std::string_view bytes);
  // The input has ended.
  void Finish();

  bool Changed() const {
    return std::visit([](const auto& walk) { return walk.Changed(); }, walk_);
  }
  std::size_t Held() const { return held_; }

 private:
  void Edit(bool last);

  std::variant<TBlankLineStream, TByteRangeWalk> walk_;
  const TByteChecker& checker_;
  TStreamSink& sink_;
  std::vector<char> buffer_;
  std::size_t held_ = 0;
  std::size_t checked_ = 0;
  std::size_t offset_;
};

}  // namespace cli
