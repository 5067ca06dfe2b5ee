#include "LineBreakScan.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace cli {

#ifdef __SSE2__
std::int64_t CountLineEnds(const char* p, std::size_t steps) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  std::int64_t ends = 0;
  // A byte counter per lane, summed before it can pass 255; no popcount
  // instruction needed.
  for (std::size_t done = 0; done < steps;) {
    const std::size_t batch = steps - done < 255 ? steps - done : 255;
    __m128i counts = zero;
    for (std::size_t i = 0; i < batch; ++i, ++done) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * done));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * done + 1));
      const __m128i isEnd = _mm_or_si128(_mm_cmpeq_epi8(here, lf),
                                         _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr)));
      counts = _mm_sub_epi8(counts, isEnd);  // an end is -1
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    ends += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
  }
  return ends;
}

std::size_t FindBreakOrNul(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(here, cr)), _mm_cmpeq_epi8(here, zero));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  for (; i < n; ++i) {
    if (p[i] == '\n' || p[i] == '\r' || p[i] == '\0') return i;
  }
  return n;
}
#else
std::int64_t CountLineEnds(const char* p, std::size_t steps) {
  std::int64_t ends = 0;
  for (std::size_t i = 0; i < 16 * steps; ++i) ends += (p[i] == '\n') + (p[i] == '\r' && p[i + 1] != '\n');
  return ends;
}

std::size_t FindBreakOrNul(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r' || text[i] == '\0') return i;
  }
  return text.size();
}
#endif

namespace {

// Just after the last line end in [0, to), or 0.
std::size_t LastLineEnd(std::string_view text, std::size_t to) {
  for (std::size_t j = to; j > 0; --j) {
    const char c = text[j - 1];
    if (c == '\n' || (c == '\r' && (j == text.size() || text[j] != '\n'))) return j;
  }
  return 0;
}

}  // namespace

TLineEndsPassed PassLineEnds(std::string_view text, std::int64_t& lines, bool atEnd) {
  TLineEndsPassed passed;
  const std::size_t n = text.size();
  constexpr std::size_t kBlockSteps = 256;  // 4 KiB
  std::size_t i = 0;
  // Whole blocks that hold fewer ends than lines are left are passed by
  // counting; the block that holds the last one is walked byte by byte.
  bool blockEnds = false;
  while (lines > 0 && n - i > 16 * kBlockSteps) {
    const std::int64_t ends = CountLineEnds(text.data() + i, kBlockSteps);
    if (ends >= lines) break;
    lines -= ends;
    i += 16 * kBlockSteps;
    blockEnds = blockEnds || ends > 0;
  }
  // A CR just before i with an LF at i is no end: the LF is.
  if (blockEnds) passed.lastEnd = LastLineEnd(text.substr(0, i + 1), i);
  for (; lines > 0 && i < n; ++i) {
    if (text[i] == '\n') {
      --lines;
      passed.lastEnd = i + 1;
    } else if (text[i] == '\r') {
      if (i + 1 == n && !atEnd) break;  // an LF may still follow
      if (i + 1 < n && text[i + 1] == '\n') continue;  // the LF ends the line
      --lines;
      passed.lastEnd = i + 1;
    }
  }
  passed.decided = i;
  return passed;
}

}  // namespace cli
