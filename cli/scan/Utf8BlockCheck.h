// A UTF-8 check that takes the same 64-byte loads as the block masks
// (BlockMasks.h), for a walk that would otherwise read its bytes twice: once
// to check them and once to classify them. AVX2 only; it only tells whether
// the bytes are well formed, never where they are not (the byte-wise check
// finds that, on the rare text that fails).
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/BlockMasks.h"

namespace cli {

// The check's state between calls. Invariant: tail holds the last three
// bytes taken in its top three bytes (zeros before any); bad is set once
// any byte taken broke a rule of well-formed UTF-8 (those of
// FindInvalidUtf8: overlongs, surrogates, above U+10FFFF, stray or missing
// continuation bytes), or was NUL with refuseNul (as TUtf8Checker's).
struct TUtf8BlockCheck {
  std::uint32_t tail = 0;
  bool bad = false;
  bool refuseNul = false;

  // Whether everything taken is well formed and ends on a whole character.
  bool Whole() const;
  // Takes n bytes at p known to be at or below 0x20 (a search passed over
  // them), looking at them only for NUL: the character before must have
  // ended.
  void PassBlank(const char* p, std::size_t n);
};

// Whether the fused form runs here: AVX2 is the width in use.
bool FusedUtf8CheckRuns();

// MaskBlocks for bytes (kind.unitSize 1), with check taking the same
// blocks in order. Only while FusedUtf8CheckRuns().
void MaskBlocksCheckingUtf8(const char* p, std::size_t blocks, const TMaskKind& kind, TUnitMasks* out,
                            TUtf8BlockCheck& check);

// MaskUnits for the last `units` bytes (fewer than 64), with check taking
// them as the end of its bytes: a character they cut is a fault.
TUnitMasks MaskLastUnitsCheckingUtf8(const char* p, std::size_t units, const TMaskKind& kind,
                                     TUtf8BlockCheck& check);

}  // namespace cli
