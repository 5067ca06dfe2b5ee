// An operation on input that arrives in parts (a pipe, a terminal, a file
// read part by part), on the whole text or on lines A to B: each part is
// checked, edited as far as its lines are complete and sent on at once.
// Memory holds one read and the blank start of the current line; for input
// that can be read again, not even that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "edit/BlankLineStream.h"
#include "edit/StreamSink.h"
#include "encoding/ByteCheck.h"
#include "lines/LineRange.h"

namespace cli {

// Reads up to size bytes of the input from offset `at` into `into`; how many.
using TInputReadAt = std::function<std::size_t(std::uint64_t at, char* into, std::size_t size)>;

// Invariant: buffer_[0, held_) is input not yet used, starting at input
// offset offset_; its first checked_ bytes are known to be well formed.
class TStreamEditor {
 public:
  // offset: where the edited bytes start in the input (after a byte-order
  // mark); layout: the text's code units, which checker keeps whole;
  // lines: only those are edited (--lines), the rest passes on.
  TStreamEditor(const TOperation& op, const TByteChecker& checker, TStreamSink& sink, std::size_t offset = 0,
                TUnitLayout layout = TUnitLayout::Bytes, const std::optional<TLineRange>& lines = std::nullopt);

  // For input that can be read again: the blank start of a line, once
  // letGoAt bytes of it are held, is let go of and read again through
  // readAt should the line pass on.
  void ReadAgainThrough(TInputReadAt readAt, std::size_t letGoAt = std::size_t{1} << 20);

  // Room for at least n more bytes of input; Commit(k) takes the first k.
  char* Reserve(std::size_t n);
  // Edits what the input completes and flushes the sink. Throws TDecodeError
  // at the first fault; what was flushed before stays.
  void Commit(std::size_t n);
  void Write(std::string_view bytes);
  // The input has ended.
  void Finish();

  bool Changed() const { return walk_->Changed(); }
  std::size_t Held() const { return held_; }

 private:
  // Reads again what the walk let go of, from where it started in the input.
  class TLetGo : public TLineStartSource {
   public:
    std::size_t ReadAgain(std::uint64_t at, char* into, std::size_t size) override {
      return readAt(from + at, into, size);
    }
    TInputReadAt readAt;
    std::uint64_t from = 0;
    bool open = false;  // the current line's start has been let go of
  };

  void Edit(bool last);
  void LetGoOfSpare();

  std::unique_ptr<TForwardWalk> walk_;
  const TByteChecker& checker_;
  TStreamSink& sink_;
  std::vector<char> buffer_;
  std::size_t held_ = 0;
  std::size_t checked_ = 0;
  std::size_t offset_;
  TLetGo letGo_;
  std::size_t letGoAt_ = 0;
};

}  // namespace cli
