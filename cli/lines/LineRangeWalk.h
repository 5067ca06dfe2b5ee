// `--lines A:B` as a forward walk over text that arrives in parts: the lines
// before A and after B pass on as they come, and lines A to B go through the
// tool's walk as a text of their own that ends after line B. It holds what
// the walk holds (the current run's count, the blank start of a line), never
// the lines themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "edit/CodeUnits.h"
#include "edit/ForwardWalk.h"
#include "edit/Operation.h"
#include "lines/LineRange.h"

namespace cli {

// Units: the text's code units as stored (CodeUnits.h); sizes and offsets
// given to the walk count bytes, as for every TForwardWalk.
// Invariant: before A, linesBefore_ line ends are still to pass; inside the
// range, walk_ has had lines from A on, linesLeft_ ends are still to come,
// and the first seen_ bytes of the next text were counted (and searched for
// NUL) before; after B, all passes on.
template <class Units>
class TLineRangeWalk final : public TForwardWalk {
 public:
  // refuseNul: a NUL inside the range throws (RefusesNul); offset: where
  // the first text starts in the input, in bytes, for that message.
  TLineRangeWalk(std::unique_ptr<TForwardWalk> walk, TLineRange range, bool refuseNul, std::size_t offset = 0)
      : walk_(std::move(walk)),
        linesBefore_(std::int64_t{range.first} - 1),
        linesLeft_(std::int64_t{range.last} - range.first + 1),
        refuseNul_(refuseNul),
        offset_(offset) {}

  std::size_t Feed(std::string_view text, bool atEnd, TStreamSink& sink) override;
  bool Changed() const override { return walk_->Changed(); }
  // Inside the range, the walk's unused text is the text's.
  std::size_t Spare() const override { return phase_ == TPhase::Inside ? walk_->Spare() : 0; }
  void LetGo(std::string_view front, TLineStartSource& source) override;
  // Whether line B has ended: nothing more is walked.
  bool PastRange() const { return phase_ == TPhase::After; }

 private:
  enum class TPhase { Before, Inside, After };

  std::size_t PassBefore(std::string_view text, bool atEnd, TStreamSink& sink);
  std::size_t WalkInside(std::string_view text, bool atEnd, TStreamSink& sink);
  void RefuseNulIn(std::string_view text, std::size_t from, std::size_t to) const;

  std::unique_ptr<TForwardWalk> walk_;
  TPhase phase_ = TPhase::Before;
  std::int64_t linesBefore_;
  std::int64_t linesLeft_;
  std::size_t seen_ = 0;
  bool refuseNul_;
  std::size_t offset_;  // input offset of the next text, in bytes
};

// The walk of op over lines A to B of a text of layout, refusing NUL as
// RefusesNul says; fullWidthSpace as MakeBlankLineWalk takes it.
std::unique_ptr<TForwardWalk> MakeLineRangeWalk(const TOperation& op, TLineRange range, TUnitLayout layout,
                                                std::size_t offset = 0,
                                                std::string_view fullWidthSpace = TByteUnits::kFullWidthSpace);

// Reads up to size bytes of the input from offset `at` into `into`; how many
// (fewer only at the input's end).
using TReadInputAt = std::function<std::size_t(std::uint64_t at, char* into, std::size_t size)>;

// A first pass for input that can be read twice: throws what the walk of
// MakeLineRangeWalk would throw for a NUL inside lines A to B of the text
// in [offset, end) of the input, reading only as far as line B and holding
// one read. So a file is refused before anything of it is written, without
// holding a line of any length.
void RefuseNulInRange(const TOperation& op, TLineRange range, TUnitLayout layout, std::uint64_t offset,
                      std::uint64_t end, const TReadInputAt& readAt);

}  // namespace cli
