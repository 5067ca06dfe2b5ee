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
#include "encoding/ByteCheck.h"
#include "encoding/DecodeError.h"
#include "input/Sinks.h"
#include "lines/LineRange.h"

namespace cli {

// Invariant: buffer_[0, held_) is input not yet used, starting at input
// offset offset_; its first checked_ bytes are known to be well formed.
class TStreamEditor {
 public:
  // offset: where the edited bytes start in the input (after a byte-order
  // mark); layout: the text's code units, which checker keeps whole;
  // lines: only those are edited (--lines), the rest passes on;
  // fullWidthSpace: U+3000 in the text's encoding, for bytes.
  TStreamEditor(const TOperation& op, const TByteChecker& checker, TBufferedSink& sink, std::size_t offset = 0,
                TUnitLayout layout = TUnitLayout::Bytes, const std::optional<TLineRange>& lines = std::nullopt,
                std::string_view fullWidthSpace = TByteUnits::kFullWidthSpace);

  // For input that can be read again: the blank start of a line, once
  // letGoAt bytes of it are held, is let go of and read again through
  // readAt should the line pass on.
  void ReadAgainThrough(TInputReadAt readAt, std::size_t letGoAt = std::size_t{1} << 20);

  // Sees every byte once it is checked and before it is edited; may throw
  // to stop the input there.
  void Guard(std::function<void(std::string_view)> guard) { guard_ = std::move(guard); }

  // How a fault of the check is told: from the bytes at the fault (up to
  // three), its offset, and how many bytes the input has from there (or
  // UINT64_MAX before its end).
  using TDescribeFault = std::function<TDecodeError(std::string_view rest, std::uint64_t offset, std::uint64_t toEnd)>;
  void DescribeFaults(TDescribeFault describe) { describe_ = std::move(describe); }

  // Before the first byte: ReadOnAs may be called later.
  void MayReadOnAs();
  // For a stream of bytes that was ASCII so far: from here on bytes are
  // checked by checker, and read as an encoding whose full-width space is
  // fullWidthSpace (from the next line on: ASCII reads alike in every one).
  void ReadOnAs(const TByteChecker& checker, std::string_view fullWidthSpace);

  // Room for at least n more bytes of input; Commit(k) takes the first k.
  char* Reserve(std::size_t n);
  // Edits what the input completes and flushes the sink. Throws TDecodeError
  // at the first fault; what was flushed before stays.
  void Commit(std::size_t n);
  void Write(std::string_view bytes);
  // The input has ended.
  void Finish();

  // Whether the output differs from the input so far: the walk's answer,
  // which a stream's sink cannot give (the input of a run that goes out
  // late is gone).
  bool Changed() const { return changedBefore_ || walk_->Changed(); }
  // How much input the editor has taken, and whether its sink wants more.
  std::uint64_t Taken() const { return offset_ + held_; }
  bool GoOn() const { return sink_.GoOn(); }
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

  std::unique_ptr<TForwardWalk> MakeWalk(std::string_view fullWidthSpace, std::uint64_t linesDone,
                                         std::uint64_t offset) const;
  void Edit(bool last);
  std::size_t Feed(std::size_t from, std::size_t to, bool last);
  std::size_t LineEnd(bool last) const;
  void LetGoOfSpare();

  TOperation op_;
  TUnitLayout layout_;
  std::optional<TLineRange> lines_;
  std::unique_ptr<TForwardWalk> walk_;
  const TByteChecker* checker_;
  TBufferedSink& sink_;
  std::function<void(std::string_view)> guard_;
  TDescribeFault describe_;
  std::vector<char> buffer_;
  std::size_t held_ = 0;
  std::size_t checked_ = 0;
  std::uint64_t offset_;
  TLetGo letGo_;
  std::size_t letGoAt_ = 0;
  // A walk that reads another full-width space, waiting for the line the
  // current walk is in to end; and the line ends used so far, for --lines.
  bool next_ = false;
  bool changedBefore_ = false;  // by a walk that came before walk_
  std::string_view nextFullWidthSpace_;
  bool countLines_ = false;
  std::uint64_t linesDone_ = 0;
  bool countedCr_ = false;   // the last byte counted was a CR
  bool afterCr_ = false;     // the last byte used was a CR
  bool atLineStart_ = true;  // the last byte used ended a line
};

}  // namespace cli
