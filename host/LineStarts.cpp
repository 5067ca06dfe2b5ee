#include "LineStarts.h"

#include <vector>

LineStarts::LineStarts() { Reset(); }

void LineStarts::Reset() {
  stored_.Clear();
  const std::int32_t zero = 0;
  stored_.Insert(0, std::span(&zero, 1));
  stepLine_ = 0;
  stepLength_ = 0;
}

bool LineStarts::Holds(std::int32_t line, std::int32_t offset) const {
  return line < Count() && Start(line) <= offset && (line + 1 == Count() || offset < Start(line + 1));
}

std::int32_t LineStarts::LineOf(std::int32_t offset) const {
  // The write-back asks about the line it works on or the next one, line
  // after line: try those before searching.
  if (Holds(lastFound_, offset)) return lastFound_;
  if (Holds(lastFound_ + 1, offset)) return ++lastFound_;
  lastFound_ = Search(offset);
  return lastFound_;
}

std::int32_t LineStarts::Search(std::int32_t offset) const {
  std::int32_t low = 0;
  std::int32_t high = Count() - 1;
  while (low < high) {
    const std::int32_t middle = low + (high - low + 1) / 2;
    if (Start(middle) <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

void LineStarts::Remove(std::int32_t first, std::int32_t count) {
  if (count <= 0) return;
  // Lines after the removed ones keep their meaning relative to the step.
  if (first <= stepLine_) {
    const std::int32_t last = first + count - 1;
    if (last <= stepLine_) {
      stepLine_ -= count;
    } else {
      // The removed range spans the step: what stays below it is all actual.
      stepLine_ = first - 1;
    }
  }
  stored_.Erase(first, count);
}

void LineStarts::Insert(std::int32_t first, std::span<const std::int32_t> starts) {
  if (starts.empty()) return;
  const auto count = static_cast<std::int32_t>(starts.size());
  if (first <= stepLine_) {
    stored_.Insert(first, starts);
    stepLine_ += count;
    return;
  }
  // Above the step, stored values lack the shift still to apply.
  stored_.Insert(first, starts);
  for (std::int32_t i = first; i < first + count; ++i) stored_[i] -= stepLength_;
}

void LineStarts::ShiftAfter(std::int32_t line, std::int32_t delta) {
  if (delta == 0) return;
  MoveStepTo(line);
  stepLength_ += delta;
  // Once the step has passed the last line it has nothing left to shift.
  if (stepLine_ >= Count() - 1) {
    stepLine_ = Count() - 1;
    stepLength_ = 0;
  }
}

void LineStarts::MoveStepTo(std::int32_t line) {
  if (stepLength_ == 0) {
    stepLine_ = line;
    return;
  }
  // Forward: the lines passed get their shift; backward: they give it back.
  for (std::int32_t i = stepLine_ + 1; i <= line; ++i) stored_[i] += stepLength_;
  for (std::int32_t i = line + 1; i <= stepLine_; ++i) stored_[i] -= stepLength_;
  stepLine_ = line;
}
