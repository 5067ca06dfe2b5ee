// `--lines A:B` as a forward walk over text that arrives in parts: the lines
// before A and after B pass on as they come, and lines A to B go through the
// tool's walk as a text of their own that ends after line B. It holds what
// the walk holds (the current run's count, the blank start of a line), never
// the lines themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "edit/BlankLineStream.h"
#include "edit/Operation.h"
#include "edit/WholeTextEdit.h"
#include "lines/LineRange.h"

namespace cli {

// The code unit and the sink of a walk, read off its
// Feed(std::basic_string_view<Unit> text, bool atEnd, Sink& sink).
template <class Feed>
struct TFeedOf;
template <class Walk, class Unit, class Sink>
struct TFeedOf<std::size_t (Walk::*)(std::basic_string_view<Unit>, bool, Sink&)> {
  using TUnit = Unit;
  using TSink = Sink;
};

// Walk: a forward walk with Feed as TBlankLineStream's and Changed().
// Invariant: before A, linesBefore_ line ends are still to pass; inside the
// range, the walk has had lines from A on, linesLeft_ ends are still to come,
// and the first seen_ units of the next text were counted (and searched for
// NUL) before; after B, all passes on.
template <class Walk>
class TLineRangeWalk {
 public:
  using TUnit = typename TFeedOf<decltype(&Walk::Feed)>::TUnit;
  using TSink = typename TFeedOf<decltype(&Walk::Feed)>::TSink;
  using TView = std::basic_string_view<TUnit>;

  // refuseNul: a NUL inside the range throws (RefusesNul); offset: where
  // the first text starts in the input, in bytes, for that message.
  TLineRangeWalk(Walk walk, TLineRange range, bool refuseNul, std::size_t offset = 0)
      : walk_(walk),
        linesBefore_(std::int64_t{range.first} - 1),
        linesLeft_(std::int64_t{range.last} - range.first + 1),
        refuseNul_(refuseNul),
        offset_(offset) {}

  // As Walk::Feed: edits what text completes, sends it to sink, and returns
  // how many units it used; the rest comes again at the front of the next
  // text. With atEnd nothing follows and all is used.
  std::size_t Feed(TView text, bool atEnd, TSink& sink);

  bool Changed() const { return walk_.Changed(); }

 private:
  enum class TPhase { Before, Inside, After };

  std::size_t PassBefore(TView text, bool atEnd, TSink& sink);
  std::size_t WalkInside(TView text, bool atEnd, TSink& sink);
  void RefuseNulIn(TView text, std::size_t from, std::size_t to) const;

  Walk walk_;
  TPhase phase_ = TPhase::Before;
  std::int64_t linesBefore_;
  std::int64_t linesLeft_;
  std::size_t seen_ = 0;
  bool refuseNul_;
  std::size_t offset_;  // input offset of the next text, in bytes
};

// Bytes: UTF-8, or cp932 and EUC-JP given their full-width space.
using TByteRangeWalk = TLineRangeWalk<TBlankLineStream>;

// The walk of op over lines A to B of bytes, refusing NUL as RefusesNul says.
TByteRangeWalk ByteRangeWalk(const TOperation& op, TLineRange range, std::size_t offset = 0,
                             std::string_view fullWidthSpace = kUtf8FullWidthSpace);

}  // namespace cli
