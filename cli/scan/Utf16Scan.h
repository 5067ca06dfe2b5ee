// The searches of LineScan.h over UTF-16 code units as a file stores them,
// little- or big-endian, for the walks that edit UTF-16 without converting
// it. Units are read from bytes, so no alignment is needed; sizes and
// indices count units. Each runs 16 units at a time with AVX2, 8 with SSE2
// or one at a time, at the width VectorWidth() gives; all give the same
// answers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/LineScan.h"

namespace cli {

enum class TByteOrder { Little, Big };

// Unit i of the units at p.
inline char16_t Utf16Unit(const char* p, std::size_t i, TByteOrder order) {
  const auto* b = reinterpret_cast<const unsigned char*>(p + 2 * i);
  return static_cast<char16_t>(order == TByteOrder::Big ? (b[0] << 8) | b[1] : b[0] | (b[1] << 8));
}

// Index of the first unit above U+0020 among the n units at p, or n.
std::size_t FindAboveSpace16(const char* p, std::size_t n, TByteOrder order);

// Index of the first CR or LF among the n units at p, or n.
std::size_t FindLineBreak16(const char* p, std::size_t n, TByteOrder order);

// Line ends among the n units at p, as CountLineEnds counts them.
std::size_t CountLineEnds16(const char* p, std::size_t n, TByteOrder order);

// PassLineEnds over the n units at p: sizes and offsets count units.
TLineEndsPassed PassLineEnds16(const char* p, std::size_t n, TByteOrder order, std::int64_t& lines, bool atEnd);

// Index of the first surrogate (D800 to DFFF) among the n units at p, or n.
std::size_t FindSurrogate16(const char* p, std::size_t n, TByteOrder order);

}  // namespace cli
