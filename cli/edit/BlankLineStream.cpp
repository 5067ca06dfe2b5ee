#include "edit/BlankLineStream.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "support/ChangedWhileRead.h"

namespace cli {
namespace {

bool IsLineBreak(unsigned u) { return u == '\n' || u == '\r'; }

// Stretches from this many units on are searched for a line break before
// being walked back.
constexpr std::size_t kLongSpan = 256;

// A line let go of is read again in parts of this size.
constexpr std::size_t kReadAgainSize = std::size_t{1} << 19;

}  // namespace

template <class Units>
std::size_t TBasicBlankLineStream<Units>::Feed(std::string_view text, bool atEnd, TStreamSink& sink) {
  text_ = text;
  p_ = text.data();
  n_ = text.size() / Units::kSize;
  atEnd_ = atEnd;
  needMore_ = false;
  sink_ = &sink;
  const std::size_t n = n_;
  std::size_t i = 0;
  if (afterCr_ && n > 0) {
    afterCr_ = false;
    if (At(0) == '\n') i = 1, Pass(0, 1);
  }
  if (inLine_ && i < n) {
    inLine_ = false;
    i = PassLine(i, i);
  }
  while (i < n && !needMore_) {
    i = op_.code == opEmptyWhitespaceLines ? StepWhitespaceLines(i) : StepRuns(i);
  }
  // A line let go of has gone on (PutHeldOut) or was dropped with its line.
  if (i > 0) heldOut_ = 0;
  if (atEnd) {
    CloseRun();
    inLine_ = afterCr_ = false;
    knownBlank_ = knownWhite_ = 0;
  }
  FlushPass();
  sink_ = nullptr;
  return i * Units::kSize;
}

template <class Units>
void TBasicBlankLineStream<Units>::LetGo(std::string_view front, TLineStartSource& source) {
  const std::size_t units = front.size() / Units::kSize;
  if (heldOut_ == 0) heldOutWhite_ = true;
  // Operation 6 empties a line of spaces and tabs: whether these were is kept.
  for (std::size_t i = 0; i < units && heldOutWhite_ && op_.code == opEmptyWhitespaceLines; ++i) {
    const unsigned u = Units::At(front.data(), i);
    heldOutWhite_ = u == ' ' || u == '\t';
  }
  heldOut_ += units;
  knownBlank_ -= units;
  source_ = &source;
}

// Blank lines from i up to the first unit above U+0020 join the run; the
// line holding that unit closes the run and passes on.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::StepRuns(std::size_t i) {
  const std::size_t n = n_;
  const std::size_t skip = i == 0 ? std::min(std::exchange(knownBlank_, 0), n) : 0;
  const std::size_t j = i + skip + Units::AboveSpace(p_ + (i + skip) * Units::kSize, n - i - skip);
  const std::size_t lastEnd = LastCompleteLineEnd(i, j, skip);
  if (lastEnd > i) TakeBlankLines(i, lastEnd, Units::LineEnds(p_ + i * Units::kSize, lastEnd - i));
  if (j == n) {
    if (atEnd_) {
      if (lastEnd < n) TakeBlankLines(lastEnd, n, 1);  // the last line, without terminator
      return n;
    }
    return WaitForMore(lastEnd);
  }
  CloseRun();
  std::size_t end = PassLine(lastEnd, j);
  // Lines that start with a unit above U+0020 pass on with no run to close.
  while (end < n && At(end) > 0x20 && !inLine_ && !afterCr_) end = PassLine(end, end);
  return end;
}

// Operation 6, line by line; stretches of units up to U+0020 without a
// space or a tab stay as they are.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::StepWhitespaceLines(std::size_t i) {
  const std::size_t n = n_;
  const std::size_t skip = i == 0 ? std::min(std::exchange(knownBlank_, 0), n) : 0;
  const std::size_t j = i + skip + Units::AboveSpace(p_ + (i + skip) * Units::kSize, n - i - skip);
  const std::size_t lastEnd = LastCompleteLineEnd(i, j, skip);
  if (lastEnd > i) {
    // A line start let go of keeps at least its last unit here: a space or
    // a tab when the line may be white space.
    if (!Units::SpaceOrTab(p_ + i * Units::kSize, lastEnd - i)) {
      Pass(i, lastEnd);
    } else {
      for (std::size_t at = i; at < lastEnd;) at = WhitespaceLine(at);
    }
  }
  if (j == n) {
    if (atEnd_) {
      Pass(lastEnd, n);  // the last line, without terminator: never CR LF
      return n;
    }
    return WaitForMore(lastEnd);
  }
  return WhitespaceLine(lastEnd);
}

// The text from lastEnd on is the blank start of a line not complete yet:
// it is given again with more input, its blank units not scanned again (a
// CR at the very end may yet be followed by an LF).
template <class Units>
std::size_t TBasicBlankLineStream<Units>::WaitForMore(std::size_t lastEnd) {
  const std::size_t n = n_;
  needMore_ = true;
  knownBlank_ = n - lastEnd - (lastEnd < n && At(n - 1) == '\r' ? 1 : 0);
  return lastEnd;
}

template <class Units>
bool TBasicBlankLineStream<Units>::IsFullWidthSpaceAt(std::size_t k) const {
  const std::size_t at = k * Units::kSize;
  return text_.size() - at >= fullWidthSpace_.size() &&
         std::memcmp(p_ + at, fullWidthSpace_.data(), fullWidthSpace_.size()) == 0;
}

// The line at start: emptied when it is white space and CR LF, else passed on.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::WhitespaceLine(std::size_t start) {
  const std::size_t n = n_;
  const bool heldOut = start == 0 && heldOut_ > 0;
  const bool white = !heldOut || heldOutWhite_;
  // A kept line is not scanned again from its start on every read.
  std::size_t k = start + (start == 0 ? std::min(std::exchange(knownWhite_, 0), n) : 0);
  while (white && k < n) {
    const unsigned u = At(k);
    if (u == ' ' || u == '\t') {
      ++k;
    } else if (IsFullWidthSpaceAt(k)) {
      // Read from the line's start, a character at a time: never a trail byte.
      k += fullWidthSpace_.size() / Units::kSize;
    } else {
      break;
    }
  }
  if (white && k + 1 < n && At(k) == '\r' && At(k + 1) == '\n') {
    if (k > start || heldOut) {
      PutCrLf(1);
      changed_ = true;
    } else {
      Pass(start, k + 2);
    }
    return k + 2;
  }
  if (!atEnd_ && (k == n || (k + 1 == n && At(k) == '\r'))) {
    needMore_ = true;
    knownWhite_ = k - start;
    return start;
  }
  return PassLine(start, k);
}

// Passes on the line from start to its end, looking for the end from `from`.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::PassLine(std::size_t start, std::size_t from) {
  const std::size_t n = n_;
  const std::size_t b = from + Units::LineBreak(p_ + from * Units::kSize, n - from);
  if (b == n) {
    Pass(start, n);
    inLine_ = !atEnd_;
    return n;
  }
  std::size_t end = b + 1;
  if (At(b) == '\r') {
    if (b + 1 < n) {
      if (At(b + 1) == '\n') end = b + 2;
    } else {
      afterCr_ = !atEnd_;
    }
  }
  Pass(start, end);
  return end;
}

// One past the end of the line at start (< n_), or n_.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::LineEndFrom(std::size_t start) const {
  const std::size_t b = start + Units::LineBreak(p_ + start * Units::kSize, n_ - start);
  if (b == n_) return n_;
  return At(b) == '\r' && b + 1 < n_ && At(b + 1) == '\n' ? b + 2 : b + 1;
}

// The end of the last line that ends in [from, to), or from; the first skip
// units hold no line break. A CR as the text's last unit may yet be followed
// by an LF, so before the end of input it does not end a line.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::LastCompleteLineEnd(std::size_t from, std::size_t to,
                                                             std::size_t skip) const {
  if (from + skip >= to) return from;
  // A long blank line start holds no break: one vector search tells. Short
  // stretches (most runs of blank lines) are cheaper walked back.
  const std::size_t span = to - from - skip;
  if (span >= kLongSpan && Units::LineBreak(p_ + (from + skip) * Units::kSize, span) == span) return from;
  std::size_t t = to;
  while (t > from + skip && !IsLineBreak(At(t - 1))) --t;
  if (t == from + skip) return from;
  if (t == n_ && At(t - 1) == '\r' && !atEnd_) {
    --t;
    while (t > from + skip && !IsLineBreak(At(t - 1))) --t;
    if (t == from + skip) return from;
  }
  return t;
}

template <class Units>
void TBasicBlankLineStream<Units>::TakeBlankLines(std::size_t from, std::size_t to, std::size_t lines) {
  if (lines == 0) return;
  if (run_ == 0) {
    // A line with a start let go of is never exactly CR LF.
    runStartsCrLf_ = !(from == 0 && heldOut_ > 0) && to - from >= 2 && At(from) == '\r' && At(from + 1) == '\n';
  }
  switch (op_.code) {
    case opDoubleBlankRuns:
    case opGrowBlankRuns:
      Pass(from, to);  // the run stays; lines are added when it closes
      break;
    case TOperation::kLimitCode: {
      const std::uint64_t room = op_.max > run_ ? op_.max - run_ : 0;
      if (room >= lines) {
        Pass(from, to);
      } else {
        std::size_t end = from;
        for (std::uint64_t k = 0; k < room; ++k) end = LineEndFrom(end);
        Pass(from, end);
        changed_ = true;
      }
      break;
    }
    default:
      break;  // dropped; the run's close puts back what the operation keeps
  }
  run_ += lines;
}

template <class Units>
void TBasicBlankLineStream<Units>::CloseRun() {
  if (run_ == 0) return;
  switch (op_.code) {
    case opCollapseBlankRuns:
      PutCrLf(1);
      changed_ = changed_ || run_ != 1 || !runStartsCrLf_;
      break;
    case opShrinkBlankRuns:
      PutCrLf(run_ - 1);
      changed_ = true;
      break;
    case opDoubleBlankRuns:
      PutCrLf(run_);
      changed_ = true;
      break;
    case opGrowBlankRuns:
      PutCrLf(1);
      changed_ = true;
      break;
    case opDeleteBlankLines:
      changed_ = true;
      break;
    default:
      break;  // limit decides line by line
  }
  run_ = 0;
}

template <class Units>
void TBasicBlankLineStream<Units>::Pass(std::size_t from, std::size_t to) {
  if (from == to) return;
  if (from == 0 && heldOut_ > 0) PutHeldOut();
  if (from == passTo_) {
    passTo_ = to;
    return;
  }
  FlushPass();
  passFrom_ = from;
  passTo_ = to;
}

template <class Units>
void TBasicBlankLineStream<Units>::PutCrLf(std::uint64_t times) {
  FlushPass();
  // Added lines go out as slices of a block of CR LF pairs.
  const std::string_view block = Units::CrLfPairs();
  const std::uint64_t most = block.size() / (2 * Units::kSize);
  while (times > 0) {
    const std::uint64_t pairs = std::min(times, most);
    sink_->Put(block.substr(0, pairs * 2 * Units::kSize));
    times -= pairs;
  }
}

// The line's start that was let go of goes on as it is read again: still
// blank, without line breaks and as long, or the input changed meanwhile.
template <class Units>
void TBasicBlankLineStream<Units>::PutHeldOut() {
  FlushPass();
  const std::uint64_t total = heldOut_ * Units::kSize;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(total, kReadAgainSize)));
  for (std::uint64_t at = 0; at < total;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(total - at, buffer.size()));
    const std::size_t got = source_->ReadAgain(at, buffer.data(), wanted);
    const std::size_t units = got / Units::kSize;
    if (got != wanted || Units::AboveSpace(buffer.data(), units) != units ||
        Units::LineBreak(buffer.data(), units) != units) {
      throw TChangedWhileRead();
    }
    sink_->Put(std::string_view(buffer.data(), got));
    sink_->Flush();
    at += got;
  }
  heldOut_ = 0;
}

template <class Units>
void TBasicBlankLineStream<Units>::FlushPass() {
  if (passFrom_ != kNone) sink_->Put(text_.substr(passFrom_ * Units::kSize, (passTo_ - passFrom_) * Units::kSize));
  passFrom_ = passTo_ = kNone;
}

template class TBasicBlankLineStream<TByteUnits>;
template class TBasicBlankLineStream<TUtf16LEUnits>;
template class TBasicBlankLineStream<TUtf16BEUnits>;

std::unique_ptr<TForwardWalk> MakeBlankLineWalk(const TOperation& op, TUnitLayout layout,
                                                std::string_view fullWidthSpace) {
  return WithUnits(layout, [&](auto units) -> std::unique_ptr<TForwardWalk> {
    using Units = decltype(units);
    if constexpr (Units::kSize == 1) {
      return std::make_unique<TBasicBlankLineStream<Units>>(op, fullWidthSpace);
    } else {
      return std::make_unique<TBasicBlankLineStream<Units>>(op);
    }
  });
}

}  // namespace cli
