// Finding the first U+0000 in a buffer the host has written.
#pragma once

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Index of the first 0 among units[0, n), or n: the plain walk, one unit at
// a time (the reference of the vector form, and the only form without SSE2).
inline std::size_t FirstNulPlain(const char16_t* units, std::size_t n) {
  std::size_t i = 0;
  while (i < n && units[i] != u'\0') ++i;
  return i;
}

// The same, eight units at a time where the processor has SSE2.
inline std::size_t FirstNul(const char16_t* units, std::size_t n) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; n - i >= 8; i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, zero));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  return i + FirstNulPlain(units + i, n - i);
}
