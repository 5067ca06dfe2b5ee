// Where the document's logical lines fall in the view when soft wrap cuts
// every line into rows of `width` units (width 0: one row per line).
// Invariant: firstRow_[i] is the first view row of line i for every i it
// holds; an edit keeps only the entries before the first line it touched.
#pragma once

#include <cstdint>
#include <vector>

#include "HostDocument.h"

struct LinePoint {
  std::int32_t line;
  std::int32_t column;
};

struct ViewPoint {
  std::int32_t row;
  std::int32_t x;
};

class WrapLayout {
 public:
  explicit WrapLayout(const HostDocument& document) : document_(document) {}

  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t width);
  // The document changed from `line` on.
  void Invalidate(std::int32_t line);

  std::int32_t RowCount() const;
  ViewPoint ToView(LinePoint point) const;
  // Clamped to the text: a row past the end is the last row, x stays within
  // its row (and the last row of a line within the line).
  LinePoint ToLogical(ViewPoint point) const;

 private:
  std::int32_t RowsOf(std::int32_t line) const;
  std::int32_t FirstRow(std::int32_t line) const;
  // Extends the cache until it covers `row` or every line.
  void CoverRow(std::int32_t row) const;
  void Extend() const;

  const HostDocument& document_;
  std::int32_t width_ = 0;
  mutable std::vector<std::int32_t> firstRow_{0};
};
