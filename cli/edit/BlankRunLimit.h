// `limit --max N`: every run of blank lines keeps its first N lines, untouched,
// and loses the rest. Blank lines and runs are those of the six operations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "LineSplit.h"
#include "StringUnitLight.h"

namespace cli {

// Hands put the kept lines in order, in contiguous stretches of text.
template <class Unit, class Put>
void ForKeptLines(std::basic_string_view<Unit> text, std::size_t max, Put put) {
  std::size_t keptFrom = 0;
  std::size_t keptTo = 0;
  std::size_t runLength = 0;
  std::size_t start = 0;
  units::ForEachLine(text, [&](std::basic_string_view<Unit> line) {
    runLength = units::TrimsToEmpty(line) ? runLength + 1 : 0;
    if (runLength <= max) {
      if (start != keptTo) {
        put(text.substr(keptFrom, keptTo - keptFrom));
        keptFrom = start;
      }
      keptTo = start + line.size();
    }
    start += line.size();
  });
  put(text.substr(keptFrom, keptTo - keptFrom));
}

template <class Unit>
void LimitBlankRunsTo(std::basic_string_view<Unit> text, std::size_t max,
                      std::basic_string<Unit>& out) {
  out.reserve(out.size() + text.size());
  ForKeptLines(text, max, [&out](std::basic_string_view<Unit> kept) { out.append(kept); });
}

template <class Unit>
std::basic_string<Unit> LimitBlankRuns(std::basic_string_view<Unit> text, std::size_t max) {
  std::basic_string<Unit> out;
  LimitBlankRunsTo(text, max, out);
  return out;
}

}  // namespace cli
