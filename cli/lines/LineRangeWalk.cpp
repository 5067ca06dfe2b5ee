#include "lines/LineRangeWalk.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit/BlankLineStream.h"
#include "scan/LineScan.h"
#include "scan/Utf16Scan.h"

namespace cli {
namespace {

// PassLineEnds over the units of bytes, its offsets in bytes.
template <class Units>
TLineEndsPassed PassUnitLineEnds(std::string_view bytes, std::int64_t& lines, bool atEnd) {
  if constexpr (Units::kSize == 1) {
    return PassLineEnds(bytes, lines, atEnd);
  } else {
    const TByteOrder order = Units::kLayout == TUnitLayout::Utf16BE ? TByteOrder::Big : TByteOrder::Little;
    const TLineEndsPassed passed = PassLineEnds16(bytes.data(), bytes.size() / 2, order, lines, atEnd);
    return {passed.lastEnd * 2, passed.decided * 2};
  }
}

// A walk that passes every line on as it is: the range walk around it then
// only counts lines and looks for NUL.
class TPassingWalk final : public TForwardWalk {
 public:
  std::size_t Feed(std::string_view text, bool, TStreamSink&) override { return text.size(); }
  bool Changed() const override { return false; }
  std::size_t Spare() const override { return 0; }
  void LetGo(std::string_view, TLineStartSource&) override {}
};

// The size of one read of RefuseNulInRange.
constexpr std::size_t kRangeReadSize = std::size_t{1} << 19;

}  // namespace

template <class Units>
std::size_t TLineRangeWalk<Units>::Feed(std::string_view text, bool atEnd, TStreamSink& sink) {
  // offset_ follows each phase, so that the walk inside the range, which
  // may start within this text, counts from where it starts.
  std::size_t used = 0;
  if (phase_ == TPhase::Before) {
    used = PassBefore(text, atEnd, sink);
    offset_ += used;
  }
  if (phase_ == TPhase::Inside) {
    const std::size_t walked = WalkInside(text.substr(used), atEnd, sink);
    offset_ += walked;
    used += walked;
  }
  if (phase_ == TPhase::After) {
    if (used < text.size()) sink.Put(text.substr(used));
    offset_ += text.size() - used;
    used = text.size();
  }
  return used;
}

// The lines before A pass on as their line ends are counted; a final CR
// waits for the unit after it. Returns the bytes passed. (Counting stops
// just after the end that brings the count to 0, so what it decided ends
// there.)
template <class Units>
std::size_t TLineRangeWalk<Units>::PassBefore(std::string_view text, bool atEnd, TStreamSink& sink) {
  const std::size_t through = PassUnitLineEnds<Units>(text, linesBefore_, atEnd).decided;
  if (through > 0) sink.Put(text.substr(0, through));
  if (linesBefore_ == 0) phase_ = TPhase::Inside;
  return through;
}

// Lines from A on go to the walk, up to the end of line B, which ends the
// walk's text. Returns the bytes the walk used.
template <class Units>
std::size_t TLineRangeWalk<Units>::WalkInside(std::string_view text, bool atEnd, TStreamSink& sink) {
  const std::size_t through = seen_ + PassUnitLineEnds<Units>(text.substr(seen_), linesLeft_, atEnd).decided;
  const bool last = linesLeft_ == 0 || atEnd;
  if (refuseNul_) RefuseNulIn(text, seen_, through);
  const std::size_t used = walk_->Feed(text.substr(0, through), last, sink);
  if (last) {
    phase_ = TPhase::After;
    return through;
  }
  seen_ = through - used;
  return used;
}

// The front the caller drops was counted: it leaves what was seen.
template <class Units>
void TLineRangeWalk<Units>::LetGo(std::string_view front, TLineStartSource& source) {
  walk_->LetGo(front, source);
  seen_ -= front.size();
  offset_ += front.size();
}

template <class Units>
void TLineRangeWalk<Units>::RefuseNulIn(std::string_view text, std::size_t from, std::size_t to) const {
  std::size_t at = from;
  if constexpr (Units::kSize == 1) {
    at = std::min(text.substr(0, to).find('\0', from), to);
  } else {
    while (at < to && Units::At(text.data() + at, 0) != 0) at += Units::kSize;
  }
  if (at == to) return;
  throw std::runtime_error("--lines cannot work on lines that hold a NUL character (at byte offset " +
                           std::to_string(offset_ + at) + ")");
}

template class TLineRangeWalk<TByteUnits>;
template class TLineRangeWalk<TUtf16LEUnits>;
template class TLineRangeWalk<TUtf16BEUnits>;

std::unique_ptr<TForwardWalk> MakeLineRangeWalk(const TOperation& op, TLineRange range, TUnitLayout layout,
                                                std::size_t offset, std::string_view fullWidthSpace) {
  return WithUnits(layout, [&](auto units) -> std::unique_ptr<TForwardWalk> {
    using Units = decltype(units);
    return std::make_unique<TLineRangeWalk<Units>>(MakeBlankLineWalk(op, layout, fullWidthSpace), range,
                                                   RefusesNul(op), offset);
  });
}

void RefuseNulInRange(const TOperation& op, TLineRange range, TUnitLayout layout, std::uint64_t offset,
                      std::uint64_t end, const TReadInputAt& readAt) {
  if (!RefusesNul(op)) return;
  WithUnits(layout, [&](auto units) {
    using Units = decltype(units);
    TLineRangeWalk<Units> walk(std::make_unique<TPassingWalk>(), range, true, offset);
    TNullSink sink;
    // What the walk left unused (a CR waiting for the unit after it) goes
    // to the front of the next read.
    std::vector<char> buffer(kRangeReadSize + 4);
    std::size_t held = 0;
    for (std::uint64_t at = offset; !walk.PastRange();) {
      const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, buffer.size() - held));
      const std::size_t got = wanted == 0 ? 0 : readAt(at, buffer.data() + held, wanted);
      at += got;
      const bool atEnd = got == 0;
      const std::size_t have = held + got;
      const std::size_t whole = have - have % Units::kSize;  // a cut unit is the check's to report
      const std::size_t used = walk.Feed(std::string_view(buffer.data(), whole), atEnd, sink);
      if (atEnd) break;
      held = have - used;
      std::copy(buffer.data() + used, buffer.data() + have, buffer.data());
    }
  });
}

}  // namespace cli
