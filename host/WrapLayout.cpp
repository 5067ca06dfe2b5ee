/*
 * Maps logical positions to soft-wrapped view positions and back. firstRow_ caches each line's
 * first view row as a running sum. Const queries grow that cache on demand through Extend,
 * Invalidate trims it and SetWidth resets it. Width 0 maps rows to lines one to one without the
 * cache.
 */
#include "WrapLayout.h"

#include <algorithm>

void WrapLayout::SetWidth(std::int32_t width) {
  width_ = std::max(width, 0);
  firstRow_.assign(1, 0);
}

void WrapLayout::Invalidate(std::int32_t line) {
  // Rows of the lines before `line` are unchanged, so its first row still holds.
  const auto keep = static_cast<std::size_t>(std::max(line, 0)) + 1;
  if (firstRow_.size() > keep) firstRow_.resize(keep);
}

std::int32_t WrapLayout::RowsOf(std::int32_t line) const {
  if (width_ == 0) return 1;
  const std::int32_t length = document_.LineLength(line);
  // Ceiling division with at least one row: width 10 and length 25 give 3 rows, while length 0
  // gives 1.
  return std::max<std::int32_t>(1, (length + width_ - 1) / width_);
}

void WrapLayout::Extend() const {
  const auto last = static_cast<std::int32_t>(firstRow_.size()) - 1;
  firstRow_.push_back(firstRow_.back() + RowsOf(last));
}

std::int32_t WrapLayout::FirstRow(std::int32_t line) const {
  if (width_ == 0) return line;
  while (static_cast<std::int32_t>(firstRow_.size()) <= line) Extend();
  return firstRow_[line];
}

std::int32_t WrapLayout::RowCount() const {
  const std::int32_t last = document_.LineCount() - 1;
  return FirstRow(last) + RowsOf(last);
}

ViewPoint WrapLayout::ToView(LinePoint point) const {
  if (width_ == 0) return {point.line, point.column};
  // The clamp keeps an end column on a row boundary on the line's last row: width 10, length 20
  // and column 20 give row 1, x 10.
  const std::int32_t row = std::min(point.column / width_, RowsOf(point.line) - 1);
  return {FirstRow(point.line) + row, point.column - row * width_};
}

void WrapLayout::CoverRow(std::int32_t row) const {
  const std::int32_t lines = document_.LineCount();
  while (static_cast<std::int32_t>(firstRow_.size()) < lines && firstRow_.back() <= row) Extend();
}

LinePoint WrapLayout::ToLogical(ViewPoint point) const {
  const std::int32_t x = std::max(point.x, 0);
  if (width_ == 0) {
    const std::int32_t line = std::clamp(point.row, 0, document_.LineCount() - 1);
    return {line, std::min(x, document_.LineLength(line))};
  }
  const std::int32_t row = std::max(point.row, 0);
  CoverRow(row);
  const auto found = std::upper_bound(firstRow_.begin(), firstRow_.end(), row);
  const auto line = static_cast<std::int32_t>(found - firstRow_.begin()) - 1;
  const std::int32_t rowInLine = std::min(row - firstRow_[line], RowsOf(line) - 1);
  const std::int32_t length = document_.LineLength(line);
  const bool lastRow = rowInLine == RowsOf(line) - 1;
  // Only a line's last row lets x pass the width; with width 10, row 1 of 3 and x 14 give column
  // 20.
  const std::int32_t column = rowInLine * width_ + (lastRow ? x : std::min(x, width_));
  return {line, std::min(column, length)};
}
