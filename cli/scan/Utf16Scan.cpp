#include "scan/Utf16Scan.h"

#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GW_X86 1
#endif

namespace cli {
namespace {

// The widths, as tags that pick a search's form (AtWidth).
struct TAvx2Form {};
struct TSse2Form {};
struct TUnitForm {};

// The unit-wise forms: the scalar width, and the tails (from i) shorter than a vector.
template <TByteOrder kOrder>
char16_t At(const char* p, std::size_t i) {
  return Utf16Unit(p, i, kOrder);
}

template <TByteOrder kOrder>
std::size_t AboveSpace(TUnitForm, const char* p, std::size_t n, std::size_t i = 0) {
  while (i < n && At<kOrder>(p, i) <= 0x20) ++i;
  return i;
}

template <TByteOrder kOrder>
std::size_t LineBreak(TUnitForm, const char* p, std::size_t n, std::size_t i = 0) {
  for (; i < n; ++i) {
    const char16_t u = At<kOrder>(p, i);
    if (u == u'\n' || u == u'\r') break;
  }
  return i;
}

template <TByteOrder kOrder>
std::size_t Surrogate(TUnitForm, const char* p, std::size_t n, std::size_t i = 0) {
  while (i < n && (At<kOrder>(p, i) & 0xF800) != 0xD800) ++i;
  return i;
}

// Line ends among units [i, n); crBefore: unit i - 1 is a CR already counted.
template <TByteOrder kOrder>
std::size_t LineEnds(TUnitForm, const char* p, std::size_t n, std::size_t i = 0, bool crBefore = false) {
  std::size_t count = 0;
  for (; i < n; ++i) {
    const char16_t u = At<kOrder>(p, i);
    count += u == u'\r' || (u == u'\n' && !crBefore);
    crBefore = u == u'\r';
  }
  return count;
}

#ifdef GW_X86
#define GW_AVX2 __attribute__((target("avx2,bmi,popcnt")))

// 16 units in the machine's order: big-endian ones have their bytes swapped.
template <TByteOrder kOrder>
GW_AVX2 inline __m256i Load16Units(const char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (kOrder == TByteOrder::Big) return _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
  return v;
}

// Two bits per unit, as movemask gives them.
GW_AVX2 inline std::uint32_t Mask(__m256i v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }

GW_AVX2 inline __m256i Equal(__m256i v, char16_t u) { return _mm256_cmpeq_epi16(v, _mm256_set1_epi16(static_cast<short>(u))); }

GW_AVX2 inline std::size_t FirstUnit(std::uint32_t mask) { return static_cast<std::size_t>(__builtin_ctz(mask)) / 2; }

template <TByteOrder kOrder>
GW_AVX2 std::size_t AboveSpace(TAvx2Form, const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i over = _mm256_subs_epu16(Load16Units<kOrder>(p + 2 * i), _mm256_set1_epi16(0x20));
    const std::uint32_t mask = ~Mask(_mm256_cmpeq_epi16(over, _mm256_setzero_si256()));
    if (mask != 0) return i + FirstUnit(mask);
  }
  return AboveSpace<kOrder>(TUnitForm{}, p, n, i);
}

template <TByteOrder kOrder>
GW_AVX2 std::size_t LineBreak(TAvx2Form, const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i v = Load16Units<kOrder>(p + 2 * i);
    const std::uint32_t mask = Mask(_mm256_or_si256(Equal(v, u'\n'), Equal(v, u'\r')));
    if (mask != 0) return i + FirstUnit(mask);
  }
  return LineBreak<kOrder>(TUnitForm{}, p, n, i);
}

template <TByteOrder kOrder>
GW_AVX2 std::size_t Surrogate(TAvx2Form, const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i top = _mm256_and_si256(Load16Units<kOrder>(p + 2 * i), _mm256_set1_epi16(static_cast<short>(0xF800)));
    const std::uint32_t mask = Mask(Equal(top, 0xD800));
    if (mask != 0) return i + FirstUnit(mask);
  }
  return Surrogate<kOrder>(TUnitForm{}, p, n, i);
}

// Each unit's CR and LF bits, two per unit; a CR whose LF is the next unit
// is counted once, through the LF.
template <TByteOrder kOrder>
GW_AVX2 std::size_t LineEnds(TAvx2Form, const char* p, std::size_t n) {
  std::size_t count = 0;
  std::uint32_t carry = 0;  // 3 when the block before ended in CR
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i v = Load16Units<kOrder>(p + 2 * i);
    const std::uint32_t lf = Mask(Equal(v, u'\n'));
    const std::uint32_t cr = Mask(Equal(v, u'\r'));
    const std::uint32_t pairs = lf & ((cr << 2) | carry);
    count += static_cast<std::size_t>(__builtin_popcount(lf) + __builtin_popcount(cr) - __builtin_popcount(pairs)) / 2;
    carry = cr >> 30;
  }
  return count + LineEnds<kOrder>(TUnitForm{}, p, n, i, carry != 0);
}
#endif

#ifdef __SSE2__
template <TByteOrder kOrder>
inline __m128i Load8Units(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kOrder == TByteOrder::Big) return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  return v;
}

inline std::uint32_t Mask(__m128i v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }

inline __m128i Equal(__m128i v, char16_t u) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(u))); }

inline std::size_t FirstUnitOf(std::uint32_t mask) { return static_cast<std::size_t>(__builtin_ctz(mask)) / 2; }

template <TByteOrder kOrder>
std::size_t AboveSpace(TSse2Form, const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i over = _mm_subs_epu16(Load8Units<kOrder>(p + 2 * i), _mm_set1_epi16(0x20));
    const std::uint32_t mask = ~Mask(_mm_cmpeq_epi16(over, _mm_setzero_si128())) & 0xFFFF;
    if (mask != 0) return i + FirstUnitOf(mask);
  }
  return AboveSpace<kOrder>(TUnitForm{}, p, n, i);
}

template <TByteOrder kOrder>
std::size_t LineBreak(TSse2Form, const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = Load8Units<kOrder>(p + 2 * i);
    const std::uint32_t mask = Mask(_mm_or_si128(Equal(v, u'\n'), Equal(v, u'\r')));
    if (mask != 0) return i + FirstUnitOf(mask);
  }
  return LineBreak<kOrder>(TUnitForm{}, p, n, i);
}

template <TByteOrder kOrder>
std::size_t Surrogate(TSse2Form, const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i top = _mm_and_si128(Load8Units<kOrder>(p + 2 * i), _mm_set1_epi16(static_cast<short>(0xF800)));
    const std::uint32_t mask = Mask(Equal(top, 0xD800));
    if (mask != 0) return i + FirstUnitOf(mask);
  }
  return Surrogate<kOrder>(TUnitForm{}, p, n, i);
}

// A counter per lane, as for bytes (no popcount in SSE2): each block looks
// at the unit after it, so blocks stop one unit short of the end.
template <TByteOrder kOrder>
std::size_t LineEnds(TSse2Form, const char* p, std::size_t n) {
  const __m128i one = _mm_set1_epi16(1);
  std::size_t ends = 0;
  std::size_t i = 0;
  while (i + 9 <= n) {
    __m128i counts = _mm_setzero_si128();
    for (int batch = 0; batch < 32767 && i + 9 <= n; ++batch, i += 8) {
      const __m128i here = Load8Units<kOrder>(p + 2 * i);
      const __m128i next = Load8Units<kOrder>(p + 2 * i + 2);
      const __m128i isEnd = _mm_or_si128(Equal(here, u'\n'), _mm_andnot_si128(Equal(next, u'\n'), Equal(here, u'\r')));
      counts = _mm_sub_epi16(counts, isEnd);  // an end is -1
    }
    // Lanes hold at most 32767: summed in pairs as 32-bit numbers.
    alignas(16) std::int32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(counts, one));
    ends += static_cast<std::size_t>(sums[0]) + static_cast<std::size_t>(sums[1]) + static_cast<std::size_t>(sums[2]) +
            static_cast<std::size_t>(sums[3]);
  }
  return ends + LineEnds<kOrder>(TUnitForm{}, p, n, i);
}
#endif

// Calls f with the tag of the width in use.
template <class F>
auto AtWidth(F f) {
  switch (VectorWidth()) {
#ifdef GW_X86
    case TVectorWidth::Avx2: return f(TAvx2Form{});
#endif
#ifdef __SSE2__
    case TVectorWidth::Sse2: return f(TSse2Form{});
#endif
    default: return f(TUnitForm{});
  }
}

// Calls f with the byte order as a constant.
template <class F>
auto InOrder(TByteOrder order, F f) {
  if (order == TByteOrder::Big) return f(std::integral_constant<TByteOrder, TByteOrder::Big>{});
  return f(std::integral_constant<TByteOrder, TByteOrder::Little>{});
}

}  // namespace

std::size_t FindAboveSpace16(const char* p, std::size_t n, TByteOrder order) {
  // Most lines start with a unit above U+0020.
  if (n == 0 || Utf16Unit(p, 0, order) > 0x20) return 0;
  return InOrder(order, [&](auto o) { return AtWidth([&](auto w) { return AboveSpace<decltype(o)::value>(w, p, n); }); });
}

std::size_t FindLineBreak16(const char* p, std::size_t n, TByteOrder order) {
  return InOrder(order, [&](auto o) { return AtWidth([&](auto w) { return LineBreak<decltype(o)::value>(w, p, n); }); });
}

std::size_t CountLineEnds16(const char* p, std::size_t n, TByteOrder order) {
  return InOrder(order, [&](auto o) { return AtWidth([&](auto w) { return LineEnds<decltype(o)::value>(w, p, n); }); });
}

std::size_t FindSurrogate16(const char* p, std::size_t n, TByteOrder order) {
  return InOrder(order, [&](auto o) { return AtWidth([&](auto w) { return Surrogate<decltype(o)::value>(w, p, n); }); });
}

}  // namespace cli
