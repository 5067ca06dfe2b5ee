#include "edit/BlankLineStream.h"

#include <algorithm>
#include <string>
#include <utility>

#include "BlankLineEngine.h"
#include "LineSplit.h"
#include "scan/LineScan.h"

namespace cli {
namespace {

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }


}  // namespace

std::size_t TBlankLineStream::Feed(std::string_view text, bool atEnd, TStreamSink& sink) {
  text_ = text;
  atEnd_ = atEnd;
  needMore_ = false;
  sink_ = &sink;
  const std::size_t n = text.size();
  std::size_t i = 0;
  if (afterCr_ && n > 0) {
    afterCr_ = false;
    if (text[0] == '\n') i = 1, Pass(0, 1);
  }
  if (inLine_ && i < n) {
    inLine_ = false;
    i = PassLine(i, i);
  }
  while (i < n && !needMore_) {
    i = op_.code == opEmptyWhitespaceLines ? StepWhitespaceLines(i) : StepRuns(i);
  }
  if (atEnd) {
    CloseRun();
    inLine_ = afterCr_ = false;
    knownBlank_ = knownWhite_ = 0;
  }
  FlushPass();
  sink_ = nullptr;
  return i;
}

// Blank lines from i up to the first byte above 0x20 join the run; the line
// holding that byte closes the run and passes on.
std::size_t TBlankLineStream::StepRuns(std::size_t i) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t skip = i == 0 ? std::min(std::exchange(knownBlank_, 0), n) : 0;
  const std::size_t j = i + skip + FindAboveSpace(p + i + skip, n - i - skip);
  const std::size_t lastEnd = LastCompleteLineEnd(i, j, skip);
  if (lastEnd > i) TakeBlankLines(i, lastEnd, CountLineEnds(p + i, lastEnd - i));
  if (j == n) {
    if (atEnd_) {
      if (lastEnd < n) TakeBlankLines(lastEnd, n, 1);  // the last line, without terminator
      return n;
    }
    return WaitForMore(lastEnd);
  }
  CloseRun();
  std::size_t end = PassLine(lastEnd, j);
  // Lines that start with a byte above 0x20 pass on with no run to close.
  while (end < n && static_cast<unsigned char>(p[end]) > 0x20 && !inLine_ && !afterCr_) end = PassLine(end, end);
  return end;
}

// Operation 6, line by line; stretches of bytes up to 0x20 without a space
// or a tab stay as they are.
std::size_t TBlankLineStream::StepWhitespaceLines(std::size_t i) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t skip = i == 0 ? std::min(std::exchange(knownBlank_, 0), n) : 0;
  const std::size_t j = i + skip + FindAboveSpace(p + i + skip, n - i - skip);
  const std::size_t lastEnd = LastCompleteLineEnd(i, j, skip);
  if (lastEnd > i) {
    if (!HasSpaceOrTab(p + i, lastEnd - i)) {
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
// it is given again with more input, its blank bytes not scanned again (a
// CR at the very end may yet be followed by an LF).
std::size_t TBlankLineStream::WaitForMore(std::size_t lastEnd) {
  const std::size_t n = text_.size();
  needMore_ = true;
  knownBlank_ = n - lastEnd - (lastEnd < n && text_[n - 1] == '\r' ? 1 : 0);
  return lastEnd;
}

// The line at start: emptied when it is white space and CR LF, else passed on.
std::size_t TBlankLineStream::WhitespaceLine(std::size_t start) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  // A kept line is not scanned again from its start on every read.
  std::size_t k = start + (start == 0 ? std::min(std::exchange(knownWhite_, 0), n) : 0);
  while (k < n) {
    const auto c = static_cast<unsigned char>(p[k]);
    if (c == ' ' || c == '\t') {
      ++k;
    } else if (text_.substr(k, fullWidthSpace_.size()) == fullWidthSpace_) {
      // Read from the line's start, a character at a time: never a trail byte.
      k += fullWidthSpace_.size();
    } else {
      break;
    }
  }
  if (k + 1 < n && p[k] == '\r' && p[k + 1] == '\n') {
    if (k > start) {
      PutCrLf(1);
      changed_ = true;
    } else {
      Pass(start, k + 2);
    }
    return k + 2;
  }
  if (!atEnd_ && (k == n || (k + 1 == n && p[k] == '\r'))) {
    needMore_ = true;
    knownWhite_ = k - start;
    return start;
  }
  return PassLine(start, k);
}

// Passes on the line from start to its end, looking for the end from `from`.
std::size_t TBlankLineStream::PassLine(std::size_t start, std::size_t from) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t b = from + FindLineBreak(p + from, n - from);
  if (b == n) {
    Pass(start, n);
    inLine_ = !atEnd_;
    return n;
  }
  std::size_t end = b + 1;
  if (p[b] == '\r') {
    if (b + 1 < n) {
      if (p[b + 1] == '\n') end = b + 2;
    } else {
      afterCr_ = !atEnd_;
    }
  }
  Pass(start, end);
  return end;
}

// The end of the last line that ends in [from, to), or from; the first skip
// bytes hold no line break. A CR as the text's last byte may yet be followed
// by an LF, so before the end of input it does not end a line.
std::size_t TBlankLineStream::LastCompleteLineEnd(std::size_t from, std::size_t to, std::size_t skip) const {
  const char* p = text_.data();
  std::size_t t = to;
  while (t > from + skip && !IsLineBreak(p[t - 1])) --t;
  if (t == from + skip) return from;
  if (t == text_.size() && p[t - 1] == '\r' && !atEnd_) {
    --t;
    while (t > from + skip && !IsLineBreak(p[t - 1])) --t;
    if (t == from + skip) return from;
  }
  return t;
}

void TBlankLineStream::TakeBlankLines(std::size_t from, std::size_t to, std::size_t lines) {
  if (lines == 0) return;
  if (run_ == 0) runStartsCrLf_ = to - from >= 2 && text_[from] == '\r' && text_[from + 1] == '\n';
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
        for (std::uint64_t k = 0; k < room; ++k) end = units::LineEnd(text_, end);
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

void TBlankLineStream::CloseRun() {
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

void TBlankLineStream::Pass(std::size_t from, std::size_t to) {
  if (from == to) return;
  if (from == passTo_) {
    passTo_ = to;
    return;
  }
  FlushPass();
  passFrom_ = from;
  passTo_ = to;
}

void TBlankLineStream::PutCrLf(std::uint64_t times) {
  FlushPass();
  // Added lines go out as slices of the engine's block of CR LF pairs.
  constexpr auto& block = units::kCrLfRun<char>;
  while (times > 0) {
    const std::uint64_t pairs = std::min<std::uint64_t>(times, units::TCrLfRun<char>::kPairs);
    sink_->Put(std::string_view(block.units, 2 * pairs));
    times -= pairs;
  }
}

void TBlankLineStream::FlushPass() {
  if (passFrom_ != kNone) sink_->Put(text_.substr(passFrom_, passTo_ - passFrom_));
  passFrom_ = passTo_ = kNone;
}

}  // namespace cli
