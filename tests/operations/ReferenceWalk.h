// The blank-line operations as a plain, literal in-place walk over a line
// list: split, edit by index from the last line up, join. Quadratic on large
// texts, but obviously right; the fast engine must agree with it on every text.
#pragma once

#include <cstdint>

#include "BlankLineOperations.h"
#include "WideStringRecordList.h"

namespace reference {

inline const WideString kCrLf = u"\r\n";

// Closes the run the way the routine's rule says; L bottom line, F top line.
inline void CloseRun(TCommonStringRecordList& list, std::uint8_t code, const TBlankRun& run) {
  if (run.Last == -1) return;
  const std::int32_t L = run.Last;
  if (run.First == -1) {
    switch (code) {
      case opCollapseBlankRuns: list.Put(L, kCrLf); break;
      case opShrinkBlankRuns: list.Delete(L); break;
      case opDoubleBlankRuns:
      case opGrowBlankRuns: InsertOrAdd(list, L + 1, kCrLf); break;
    }
    return;
  }
  const std::int32_t F = run.First;
  const std::int32_t k = L - F + 1;
  switch (code) {
    case opCollapseBlankRuns:
      list.Put(L, kCrLf);
      for (std::int32_t i = L - 1; i >= F; --i) list.Delete(i);
      break;
    case opShrinkBlankRuns:
      list.Delete(L);
      for (std::int32_t i = L - 1; i >= F; --i) list.Put(i, kCrLf);
      break;
    case opDoubleBlankRuns:
      for (std::int32_t i = 0; i < k; ++i) InsertOrAdd(list, L + 1, kCrLf);
      break;
    case opGrowBlankRuns:
      InsertOrAdd(list, L + 1, kCrLf);
      break;
  }
}

inline WideString Apply(WideView text, std::uint8_t code) {
  if (code < 1 || code > 6) return WideString();
  TCommonStringRecordList list;
  list.SetText(text);
  if (code == opDeleteBlankLines) {
    for (std::int32_t n = list.Count() - 1; n >= 0; --n)
      if (Trim(list.Get(n)).empty()) list.Delete(n);
  } else if (code == opEmptyWhitespaceLines) {
    for (std::int32_t n = list.Count() - 1; n >= 0; --n)
      if (TrimSet(list.Get(n), u" \u3000\t") == kCrLf) list.Put(n, kCrLf);
  } else {
    TBlankRun run;
    ResetRun(run);
    for (std::int32_t n = list.Count() - 1; n >= 0; --n) {
      const bool blank = Trim(list.Get(n)).empty();
      if (blank && n > 0) {
        ExtendRun(run, n);
        continue;
      }
      if (n == 0 && blank) ExtendRun(run, 0);
      CloseRun(list, code, run);
      ResetRun(run);
    }
  }
  return list.GetText();
}

}  // namespace reference
