#include "lines/LineRangeStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "LineSplit.h"
#include "StringUnitLight.h"
#include "scan/LineScan.h"
#include "support/Threads.h"

namespace cli {
namespace {

// A byte that only a character above U+0020 other than U+3000 (E3 80 80)
// can hold: a line with one is neither blank nor white space only, so no
// operation changes it.
bool IsKeptByte(unsigned char b) { return b > 0x20 && b != 0x80 && b != 0xE3; }

}  // namespace

TLineRangeStream::TLineRangeStream(const TOperation& op, TLineRange range, TStreamSink& sink, std::size_t pieceUnits,
                                   std::size_t longLine)
    : op_(op),
      sink_(sink),
      pieceUnits_(std::max<std::size_t>(pieceUnits, 1)),
      longLine_(std::max<std::size_t>(longLine, 1)),
      linesBefore_(std::int64_t{range.first} - 1),
      linesLeft_(std::int64_t{range.last} - range.first + 1) {}

// Pieces still running finish before the workers go; none is written.
TLineRangeStream::~TLineRangeStream() = default;

char* TLineRangeStream::Reserve(std::size_t n) {
  // The sink has flushed: what was used may go. Offsets inside the range
  // count from used_, so they stay.
  if (used_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + used_, held_ - used_);
    held_ -= used_;
    used_ = 0;
  }
  if (buffer_.size() < held_ + n) buffer_.resize(std::max(held_ + n, 2 * buffer_.size()));
  return buffer_.data() + held_;
}

void TLineRangeStream::Commit(std::size_t n) {
  held_ += n;
  Use(false);
  sink_.Flush();
  done_.clear();
}

void TLineRangeStream::Write(std::string_view bytes) {
  std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
  Commit(bytes.size());
}

void TLineRangeStream::Finish() {
  Use(true);
  Drain();
  sink_.Flush();
  done_.clear();
}

void TLineRangeStream::Use(bool atEnd) {
  for (;;) {
    switch (phase_) {
      case TPhase::Before:
        if (!PassBefore(atEnd)) return;
        break;
      case TPhase::Inside:
        if (!CutPieces(atEnd)) return;
        break;
      case TPhase::PassingLine:
        if (!PassLongLine(atEnd)) return;
        break;
      case TPhase::After:
        PassRest();
        return;
    }
  }
}

// Lines before A pass on as their bytes come. Returns whether the phase moved on.
bool TLineRangeStream::PassBefore(bool atEnd) {
  const std::string_view rest(buffer_.data() + used_, held_ - used_);
  if (linesBefore_ > 0) {
    const TLineEndsPassed passed = PassLineEnds(rest, linesBefore_, atEnd);
    const std::size_t through = linesBefore_ == 0 ? passed.lastEnd : passed.decided;
    Put(rest.substr(0, through));
    used_ += through;
  }
  if (linesBefore_ > 0) {
    if (!atEnd) return false;
    phase_ = TPhase::After;  // A lies past the end
    return true;
  }
  phase_ = TPhase::Inside;
  counted_ = decided_ = 0;
  StartPiece();
  return true;
}

// A piece starts at used_; counted_ stays, as lines after a cut stay counted.
void TLineRangeStream::StartPiece() {
  probe_ = pieceUnits_ - 1;
  keptLine_ = 0;
  keptChecked_ = 0;
}

// Cuts the range's complete lines into pieces. Returns whether the phase moved on.
bool TLineRangeStream::CutPieces(bool atEnd) {
  std::string_view rest(buffer_.data() + used_, held_ - used_);
  if (linesLeft_ > 0) {
    // Counting goes on where it stopped: a long line is not read again.
    const TLineEndsPassed passed = PassLineEnds(rest.substr(decided_), linesLeft_, atEnd);
    if (passed.lastEnd > 0) counted_ = decided_ + passed.lastEnd;
    decided_ += passed.decided;
  }
  const bool rangeDone = linesLeft_ == 0 || atEnd;
  // At the end of the input an unfinished last line belongs to the range.
  if (linesLeft_ > 0 && atEnd) counted_ = rest.size();
  while (const std::optional<std::size_t> cut = FindCut(rest.substr(0, counted_))) {
    Dispatch(rest.substr(0, *cut));
    used_ += *cut;
    rest.remove_prefix(*cut);
    counted_ -= *cut;
    decided_ -= *cut;
    StartPiece();
  }
  if (rangeDone) {
    if (counted_ > 0) Dispatch(rest.substr(0, counted_));
    used_ += counted_;
    phase_ = TPhase::After;
    return true;
  }
  // The unfinished line after the complete ones, if long and kept, goes on
  // unheld; the lines before it are a piece of their own.
  if (rest.size() - counted_ < longLine_ || !LongKeptLine(rest.substr(counted_))) return false;
  if (counted_ > 0) Dispatch(rest.substr(0, counted_));
  used_ += counted_;
  Drain();
  phase_ = TPhase::PassingLine;
  return true;
}

// The first line end at or after pieceUnits that follows a non-blank line,
// as TLineRangeEdit cuts; lines ends at a line end. Resumes where the last
// call stopped.
std::optional<std::size_t> TLineRangeStream::FindCut(std::string_view lines) {
  while (probe_ < lines.size()) {
    const std::size_t end = units::LineEnd(lines, probe_);
    const std::size_t start = units::LineStart(lines, end);
    probe_ = end;
    if (!units::TrimsToEmpty(lines.substr(start, end - start))) return end;
  }
  return std::nullopt;
}

// Whether the unfinished line after the piece's complete lines holds a kept
// byte; bytes already searched are not searched again.
bool TLineRangeStream::LongKeptLine(std::string_view line) {
  if (keptLine_ != counted_) keptChecked_ = 0;
  keptLine_ = counted_;
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const bool kept = std::any_of(bytes + keptChecked_, bytes + line.size(), IsKeptByte);
  keptChecked_ = line.size();
  return kept;
}

// A long kept line passes on as its bytes come, up to its end. Returns
// whether the phase moved on.
bool TLineRangeStream::PassLongLine(bool atEnd) {
  const std::string_view rest(buffer_.data() + used_, held_ - used_);
  const std::size_t at = FindBreakOrNul(rest);
  if (at < rest.size() && rest[at] == '\0') {
    throw std::runtime_error("--lines cannot work on lines that hold a NUL character");
  }
  std::size_t end = rest.size();
  bool ended = atEnd;
  if (at < rest.size()) {
    if (rest[at] == '\n') {
      end = at + 1;
      ended = true;
    } else if (at + 1 < rest.size()) {
      end = at + (rest[at + 1] == '\n' ? 2 : 1);
      ended = true;
    } else {
      end = atEnd ? at + 1 : at;  // an LF may still follow the CR
    }
  }
  Put(rest.substr(0, end));
  used_ += end;
  if (!ended) return false;
  --linesLeft_;
  phase_ = linesLeft_ == 0 || atEnd ? TPhase::After : TPhase::Inside;
  counted_ = decided_ = 0;
  StartPiece();
  return true;
}

void TLineRangeStream::PassRest() {
  Drain();
  Put(std::string_view(buffer_.data() + used_, held_ - used_));
  used_ = held_;
}

// A piece runs here if it stays the only one; from the second on, pieces go
// to the workers, and the taker waits once enough results are ahead.
void TLineRangeStream::Dispatch(std::string_view piece) {
  if (!workers_ && !first_) {
    first_.emplace(piece);
    return;
  }
  auto job = [op = op_](std::string text) {
    return [op, text = std::move(text)]() mutable { return EditPieceByCommand(std::move(text), op); };
  };
  if (!workers_) {
    threads_ = WorkerThreads();
    workers_ = std::make_unique<TOrderedPool<TPieceResult>>(threads_);
    workers_->Add(job(std::move(*first_)));
    first_.reset();
  }
  workers_->Add(job(std::string(piece)));
  while (workers_->Waiting() > 2 * std::size_t{threads_}) Take(workers_->TakeOldest());
}

// Every piece handed on so far is written.
void TLineRangeStream::Drain() {
  if (first_) {
    TPieceResult result = EditPieceByCommand(std::move(*first_), op_);
    first_.reset();
    Take(std::move(result));
  }
  while (workers_ && workers_->Waiting() > 0) Take(workers_->TakeOldest());
}

// A piece's result goes to the sink and stays until it has flushed.
void TLineRangeStream::Take(TPieceResult result) {
  changed_ = changed_ || result.changed;
  done_.push_back(std::move(result.text));
  Put(done_.back());
}

void TLineRangeStream::Put(std::string_view bytes) {
  if (!bytes.empty()) sink_.Put(bytes);
}

}  // namespace cli
