// TBlankRun: the run of blank lines gathered while a text is walked from its
// last line up. Invariant: First is -1 or First < Last; Last is -1 only when
// First is too.
#pragma once

#include <cstdint>

template <class Index>
struct TBasicBlankRun {
  Index First;  // top line; -1 while the run holds fewer than two lines
  Index Last;   // bottom line; -1 while the run is empty
};

// A run over 32-bit line indices, as a line list counts its lines: the
// tests' literal walk over the list. The engine counts in 64 bits.
using TBlankRun = TBasicBlankRun<std::int32_t>;

template <class Index>
void ResetRun(TBasicBlankRun<Index>& run) {
  run.Last = -1;
  run.First = -1;
}

// The walk goes upwards: the first index becomes the bottom line, and each
// later one moves the top line up.
template <class Index>
void ExtendRun(TBasicBlankRun<Index>& run, Index index) {
  if (run.Last == -1)
    run.Last = index;
  else
    run.First = index;
}
