// Finding line boundaries in a text of any code-unit type.
//
// A line ends just after its terminator, CR LF, CR or LF, CR LF being one
// terminator; the last line may have none. A text that ends with a terminator
// has no empty line after it. Scanning from either end finds the same lines:
// an LF preceded by a CR always belongs to that CR's CR LF, because a CR is
// only ever consumed by a terminator that starts at it.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace units {

// The vector forms, 16 bytes at a time, where the processor has SSE2: a bit
// per byte of each CR and LF among the units at p.
#ifdef __SSE2__
template <class Unit>
constexpr bool kVectorUnits = sizeof(Unit) == 1 || sizeof(Unit) == 2;

template <class Unit>
int BreakMask(const Unit* p) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (sizeof(Unit) == 1) {
    return _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))));
  } else {
    return _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16('\n')), _mm_cmpeq_epi16(block, _mm_set1_epi16('\r'))));
  }
}
#endif

// The first unit from i on (below n) that may be a CR or LF, or n: blocks
// with none are passed whole.
template <class Unit>
std::size_t SkipToBreak(const Unit* p, std::size_t i, std::size_t n) {
#ifdef __SSE2__
  if constexpr (kVectorUnits<Unit>) {
    constexpr std::size_t kUnits = 16 / sizeof(Unit);
    for (; n - i >= kUnits; i += kUnits) {
      const int mask = BreakMask(p + i);
      if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / sizeof(Unit);
    }
  }
#endif
  (void)p;
  (void)n;
  return i;
}

// Where a walk back from i towards 0 may stop next: just after the last CR
// or LF before i, or a point fewer than a block from 0 with none between it
// and i.
template <class Unit>
std::size_t SkipToBreakBackwards(const Unit* p, std::size_t i) {
#ifdef __SSE2__
  if constexpr (kVectorUnits<Unit>) {
    constexpr std::size_t kUnits = 16 / sizeof(Unit);
    for (; i >= kUnits; i -= kUnits) {
      const int mask = BreakMask(p + i - kUnits);
      if (mask != 0) {
        const auto last = static_cast<std::size_t>(31 - __builtin_clz(static_cast<unsigned>(mask))) / sizeof(Unit);
        return i - kUnits + last + 1;
      }
    }
  }
#endif
  (void)p;
  return i;
}

// One past the end of the line that starts at `start` (< text.size()).
template <class Unit>
std::size_t LineEnd(std::basic_string_view<Unit> text, std::size_t start) {
  const std::size_t n = text.size();
  const Unit* p = text.data();
  for (std::size_t i = SkipToBreak(p, start, n); i < n; ++i) {
    const Unit u = p[i];
    // One comparison rejects every unit above CR, nearly all of them.
    if (static_cast<std::make_unsigned_t<Unit>>(u) > Unit('\r')) continue;
    if (u == Unit('\n')) return i + 1;
    if (u == Unit('\r')) return (i + 1 < n && p[i + 1] == Unit('\n')) ? i + 2 : i + 1;
  }
  return n;
}

// Start of the line that ends at `end` (0 < end <= text.size(), end being a
// line end as LineEnd gives it, or text.size()).
template <class Unit>
std::size_t LineStart(std::basic_string_view<Unit> text, std::size_t end) {
  const Unit* p = text.data();
  std::size_t i = end;
  if (p[i - 1] == Unit('\n')) {
    --i;
    if (i > 0 && p[i - 1] == Unit('\r')) --i;
  } else if (p[i - 1] == Unit('\r')) {
    --i;
  }
  i = SkipToBreakBackwards(p, i);
  while (i > 0) {
    const Unit u = p[i - 1];
    if (static_cast<std::make_unsigned_t<Unit>>(u) <= Unit('\r') &&
        (u == Unit('\n') || u == Unit('\r'))) {
      break;
    }
    --i;
  }
  return i;
}

// Calls visit(line) for every line, first to last.
template <class Unit, class Visit>
void ForEachLine(std::basic_string_view<Unit> text, Visit&& visit) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = LineEnd(text, start);
    visit(text.substr(start, end - start));
    start = end;
  }
}

// Calls visit(line, isFirst) for every line, last to first.
template <class Unit, class Visit>
void ForEachLineBackwards(std::basic_string_view<Unit> text, Visit&& visit) {
  for (std::size_t end = text.size(); end > 0;) {
    const std::size_t start = LineStart(text, end);
    visit(text.substr(start, end - start), start == 0);
    end = start;
  }
}

}  // namespace units
