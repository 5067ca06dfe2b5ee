// The tool's operations as a forward walk over text that arrives in parts:
// what every operation needs is the current run of blank lines (a count, and
// for `limit` where it stands), never the text before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "edit/Operation.h"
#include "edit/StreamSink.h"

namespace cli {

// Invariant: the bytes of the text not yet used are the start of one line,
// blank so far (white space so far for operation 6); run_ counts the complete
// blank lines before them, and every line before those has been sent on.
class TBlankLineStream {
 public:
  // fullWidthSpace: U+3000 in the text's encoding (E3 80 80 in UTF-8; an
  // encoding edited as bytes gives its own).
  explicit TBlankLineStream(const TOperation& op, std::string_view fullWidthSpace = "\xE3\x80\x80")
      : op_(op), fullWidthSpace_(fullWidthSpace) {}

  // Edits the lines that text completes and sends the result to sink (one
  // piece per unchanged stretch; added CR LFs as one piece per run). Returns
  // how many bytes of text it used: the rest must be given again, followed
  // by the input after text. With atEnd nothing follows and all is used.
  // text is whole characters, so an LF or CR is never inside one.
  std::size_t Feed(std::string_view text, bool atEnd, TStreamSink& sink);

  // Whether the output differs from the input so far.
  bool Changed() const { return changed_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t StepRuns(std::size_t i);
  std::size_t StepWhitespaceLines(std::size_t i);
  std::size_t WaitForMore(std::size_t lastEnd);
  std::size_t WhitespaceLine(std::size_t start);
  std::size_t PassLine(std::size_t start, std::size_t from);
  std::size_t LastCompleteLineEnd(std::size_t from, std::size_t to, std::size_t skip) const;
  void TakeBlankLines(std::size_t from, std::size_t to, std::size_t lines);
  void CloseRun();
  void Pass(std::size_t from, std::size_t to);
  void PutCrLf(std::uint64_t times);
  void FlushPass();

  TOperation op_;
  std::string_view fullWidthSpace_;
  // Across calls.
  std::uint64_t run_ = 0;        // complete blank lines in the current run
  bool runStartsCrLf_ = false;   // the run's first line is exactly CR LF
  bool inLine_ = false;          // inside a line already sent on in part
  bool afterCr_ = false;         // that line's CR was the last byte: an LF may follow
  std::size_t knownBlank_ = 0;   // leading bytes of the kept text known blank, without line breaks
  std::size_t knownWhite_ = 0;   // operation 6: leading bytes of the kept line known white space
  bool changed_ = false;
  // Within one call.
  std::string_view text_;
  bool atEnd_ = false;
  bool needMore_ = false;
  TStreamSink* sink_ = nullptr;
  std::size_t passFrom_ = kNone;  // [passFrom_, passTo_): text passed on, not yet sent
  std::size_t passTo_ = kNone;
};

}  // namespace cli
