// The offsets at which the document's logical lines start, with a shift that
// an edit applies to every later line only as far as it is needed (the step).
// Invariant: Start(0) == 0 and starts ascend; the stored value of line i is
// its start for i <= stepLine_, and its start minus stepLength_ above it.
#pragma once

#include <cstdint>
#include <span>

#include "SplitVector.h"

class LineStarts {
 public:
  LineStarts();

  std::int32_t Count() const { return static_cast<std::int32_t>(stored_.Size()); }
  std::int32_t Start(std::int32_t line) const {
    const std::int32_t stored = stored_.At(line);
    return line > stepLine_ ? stored + stepLength_ : stored;
  }
  // The line holding `offset`: the last line that starts at or before it.
  std::int32_t LineOf(std::int32_t offset) const;

  // Back to one line starting at 0.
  void Reset();
  // Lines [first, first + count) go; first > 0.
  void Remove(std::int32_t first, std::int32_t count);
  // New lines at index `first`, with their actual starts; first > 0.
  void Insert(std::int32_t first, std::span<const std::int32_t> starts);
  // Every line after `line` moves by delta.
  void ShiftAfter(std::int32_t line, std::int32_t delta);

 private:
  // True when line `line` (>= 0) exists and holds `offset`.
  bool Holds(std::int32_t line, std::int32_t offset) const;
  // LineOf by binary search.
  std::int32_t Search(std::int32_t offset) const;
  // Moves the step so that lines up to `line` hold their actual starts and
  // the ones after it the shift still to apply.
  void MoveStepTo(std::int32_t line);

  SplitVector<std::int32_t> stored_;
  std::int32_t stepLine_ = 0;
  std::int32_t stepLength_ = 0;
  mutable std::int32_t lastFound_ = 0;  // a guess only: checked before use
};
