// The block classifier's first step: for each block of 64 code units, masks
// of its line feeds, carriage returns and the units an operation looks for,
// made with AVX2, SSE2 or unit by unit at the width VectorWidth() gives (all
// give the same masks). Units are bytes or UTF-16 units as stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "scan/Utf16Scan.h"

namespace cli {

// Bit k of each mask tells about unit k of the block.
struct TUnitMasks {
  std::uint64_t lf = 0;
  std::uint64_t cr = 0;
  std::uint64_t mark = 0;   // see TMaskKind
  std::uint64_t white = 0;  // see TMaskKind
};

// What `mark` and `white` hold. For the blank-line runs: mark is the units
// above U+0020, white is empty. For white-space lines: mark is every unit
// but space, tab, CR, LF and the units of U+3000 as the text writes it;
// white is space, tab and the first unit of U+3000.
// Invariant: unitSize is 1 or 2; the first wideCount of wide are U+3000's units.
struct TMaskKind {
  unsigned unitSize = 1;
  TByteOrder order = TByteOrder::Little;
  bool whitespace = false;
  std::array<unsigned, 3> wide{};
  std::size_t wideCount = 0;
};

inline constexpr std::size_t kBlockUnits = 64;

// The masks of `blocks` whole blocks of units from p, into out.
void MaskBlocks(const char* p, std::size_t blocks, const TMaskKind& kind, TUnitMasks* out);

// The masks of the first `units` units at p (fewer than 64); bits above clear.
TUnitMasks MaskUnits(const char* p, std::size_t units, const TMaskKind& kind);

}  // namespace cli
