#include "lines/LineRangeWalk.h"

#include <stdexcept>
#include <string>

#include "scan/LineScan.h"

namespace cli {

template <class Walk>
std::size_t TLineRangeWalk<Walk>::Feed(TView text, bool atEnd, TSink& sink) {
  std::size_t used = 0;
  if (phase_ == TPhase::Before) used = PassBefore(text, atEnd, sink);
  if (phase_ == TPhase::Inside) used += WalkInside(text.substr(used), atEnd, sink);
  if (phase_ == TPhase::After) {
    if (used < text.size()) sink.Put(text.substr(used));
    used = text.size();
  }
  offset_ += used * sizeof(TUnit);
  return used;
}

// The lines before A pass on as their line ends are counted; a final CR
// waits for the unit after it. Returns the units passed. (Counting stops
// just after the end that brings the count to 0, so what it decided ends
// there.)
template <class Walk>
std::size_t TLineRangeWalk<Walk>::PassBefore(TView text, bool atEnd, TSink& sink) {
  const std::size_t through = PassLineEnds(text, linesBefore_, atEnd).decided;
  if (through > 0) sink.Put(text.substr(0, through));
  if (linesBefore_ == 0) phase_ = TPhase::Inside;
  return through;
}

// Lines from A on go to the walk, up to the end of line B, which ends the
// walk's text. Returns the units the walk used.
template <class Walk>
std::size_t TLineRangeWalk<Walk>::WalkInside(TView text, bool atEnd, TSink& sink) {
  const std::size_t through = seen_ + PassLineEnds(text.substr(seen_), linesLeft_, atEnd).decided;
  const bool last = linesLeft_ == 0 || atEnd;
  if (refuseNul_) RefuseNulIn(text, seen_, through);
  const std::size_t used = walk_.Feed(text.substr(0, through), last, sink);
  if (last) {
    phase_ = TPhase::After;
    return through;
  }
  seen_ = through - used;
  return used;
}

template <class Walk>
void TLineRangeWalk<Walk>::RefuseNulIn(TView text, std::size_t from, std::size_t to) const {
  const std::size_t at = text.substr(0, to).find(TUnit(0), from);
  if (at == TView::npos) return;
  throw std::runtime_error("--lines cannot work on lines that hold a NUL character (at byte offset " +
                           std::to_string(offset_ + at * sizeof(TUnit)) + ")");
}

template class TLineRangeWalk<TBlankLineStream>;

TByteRangeWalk ByteRangeWalk(const TOperation& op, TLineRange range, std::size_t offset,
                             std::string_view fullWidthSpace) {
  return TByteRangeWalk(TBlankLineStream(op, fullWidthSpace), range, RefusesNul(op), offset);
}

}  // namespace cli
