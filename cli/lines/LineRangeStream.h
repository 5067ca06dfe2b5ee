// `--lines A:B` on UTF-8 that arrives in parts (a file read part by part):
// the lines before A and after B pass on as they come, and lines A to B go
// through the plug-in's command a piece at a time, cut as TLineRangeEdit
// cuts them, on up to eight threads while the input is still being read. A
// long line that no operation changes passes on as it comes instead of being
// held, so memory holds a few pieces and a read, not the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edit/StreamSink.h"
#include "lines/LineRange.h"
#include "support/WorkerPool.h"

namespace cli {

// Invariant: buffer_[used_, held_) is input not yet passed on nor cut into a
// piece; inside the range it starts the current piece at a line start, and
// its first counted_ bytes (from used_) are complete lines of the range.
// Every piece handed on is written, in order, before any later byte.
class TLineRangeStream {
 public:
  // A line this long that holds a byte no operation changes a line for
  // (see Use) passes on unheld.
  static constexpr std::size_t kLongLine = std::size_t{1} << 20;
  TLineRangeStream(const TOperation& op, TLineRange range, TStreamSink& sink,
                   std::size_t pieceUnits = TLineRangeEdit::kPieceUnits, std::size_t longLine = kLongLine);
  ~TLineRangeStream();
  TLineRangeStream(const TLineRangeStream&) = delete;
  TLineRangeStream& operator=(const TLineRangeStream&) = delete;

  // Room for at least n more bytes of input; Commit(k) takes the first k,
  // uses what they complete and flushes the sink.
  char* Reserve(std::size_t n);
  void Commit(std::size_t n);
  void Write(std::string_view bytes);
  // The input has ended: the rest goes out.
  void Finish();

  bool Changed() const { return changed_; }

 private:
  enum class TPhase { Before, Inside, PassingLine, After };

  void Use(bool atEnd);
  bool PassBefore(bool atEnd);
  bool CutPieces(bool atEnd);
  bool PassLongLine(bool atEnd);
  void PassRest();
  std::optional<std::size_t> FindCut(std::string_view lines);
  bool LongKeptLine(std::string_view line);
  void Dispatch(std::string_view piece);
  void Drain();
  void Take(TPieceResult result);
  void Put(std::string_view bytes);
  void StartPiece();

  TOperation op_;
  TStreamSink& sink_;
  std::size_t pieceUnits_;
  std::size_t longLine_;
  TPhase phase_ = TPhase::Before;
  std::int64_t linesBefore_;  // lines before A not yet passed
  std::int64_t linesLeft_;    // lines of the range not yet counted
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::size_t held_ = 0;
  // Inside the range, offsets from used_.
  std::size_t counted_ = 0;      // complete lines of the piece so far
  std::size_t decided_ = 0;      // bytes searched for line ends
  std::size_t probe_ = 0;        // the next cut is looked for at the line end after it
  std::size_t keptLine_ = 0;     // where the unfinished line searched for a kept byte starts
  std::size_t keptChecked_ = 0;  // and how much of it was searched
  bool changed_ = false;
  std::optional<std::string> first_;  // a first piece, run here if no second one comes
  std::unique_ptr<TOrderedPool<TPieceResult>> workers_;
  unsigned threads_ = 1;
  std::deque<std::string> done_;  // results handed to the sink, kept until it flushes
};

}  // namespace cli
