#include "scan/LineScan.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "scan/Utf16Scan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define GW_X86 1
#endif

namespace cli {
namespace {

// The byte-wise forms: the scalar width, and the tails shorter than a vector.
std::size_t AboveSpaceBytes(const char* p, std::size_t i, std::size_t n) {
  while (i < n && static_cast<unsigned char>(p[i]) <= 0x20) ++i;
  return i;
}

std::size_t LineBreakBytes(const char* p, std::size_t i, std::size_t n) {
  while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
  return i;
}

// Line ends in [p + i, p + n); crBefore: the unit before p + i is a CR,
// whose line end is counted already, so an LF at p + i is not another.
template <class Unit>
std::size_t LineEndUnits(const Unit* p, std::size_t i, std::size_t n, bool crBefore) {
  std::size_t count = 0;
  for (; i < n; ++i) {
    if (p[i] == Unit('\r')) {
      ++count;
    } else if (p[i] == Unit('\n') && !crBefore) {
      ++count;
    }
    crBefore = p[i] == Unit('\r');
  }
  return count;
}

#ifdef GW_X86
// AVX2 with BMI1 and POPCNT, and a system that saves the YMM registers.
// Asked with cpuid directly: the compiler's __builtin_cpu_supports links a
// constructor that asks for every feature at every start, and on a virtual
// machine each cpuid costs microseconds that `--version` need not pay.
bool HasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_POPCNT)) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;  // XMM and YMM state
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) && (b & bit_BMI);
}
#endif

TVectorWidth ProcessorWidest() {
#ifdef GW_X86
  if (HasAvx2()) return TVectorWidth::Avx2;
#endif
#ifdef __SSE2__
  return TVectorWidth::Sse2;
#else
  return TVectorWidth::Scalar;
#endif
}

// GAPWRIGHT_VECTOR_WIDTH=scalar or sse2 lowers the width, for the tests and
// benchmarks that hold the tool's output at every width against another build.
TVectorWidth AskWidest() {
  const TVectorWidth widest = ProcessorWidest();
  const char* asked = std::getenv("GAPWRIGHT_VECTOR_WIDTH");
  if (asked == nullptr) return widest;
  const std::string_view name(asked);
  const TVectorWidth lowered = name == "scalar" ? TVectorWidth::Scalar
                               : name == "sse2" ? TVectorWidth::Sse2
                                                : TVectorWidth::Avx2;
  return lowered < widest ? lowered : widest;
}

// Asked at the first search, not at start-up.
TVectorWidth Widest() {
  static const TVectorWidth widest = AskWidest();
  return widest;
}

// The most UseVectorWidth allows (the tests lower it).
TVectorWidth g_limit = TVectorWidth::Avx2;

TVectorWidth Width() {
  const TVectorWidth widest = Widest();
  return widest < g_limit ? widest : g_limit;
}

#ifdef GW_X86
#define GW_AVX2 __attribute__((target("avx2,bmi,popcnt")))

GW_AVX2 inline __m256i Load32(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

GW_AVX2 inline std::uint32_t Mask32(__m256i v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }

GW_AVX2 inline __m256i Equal32(__m256i v, char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)); }

// Mask of the bytes above 0x20 in 32 bytes.
GW_AVX2 inline std::uint32_t AboveMask32(const char* p) {
  const __m256i v = Load32(p);
  const __m256i space = _mm256_set1_epi8(0x20);
  return ~Mask32(_mm256_cmpeq_epi8(_mm256_max_epu8(v, space), space));
}

GW_AVX2 std::size_t FindAboveSpaceAvx2(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const std::uint32_t mask = AboveMask32(p + i);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return AboveSpaceBytes(p, i, n);
}

GW_AVX2 std::size_t FindLineBreakAvx2(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = Load32(p + i);
    const std::uint32_t mask = Mask32(_mm256_or_si256(Equal32(v, '\n'), Equal32(v, '\r')));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return LineBreakBytes(p, i, n);
}

GW_AVX2 std::size_t CountLineEndsAvx2(const char* p, std::size_t n) {
  std::size_t count = 0;
  std::uint32_t carry = 0;  // 1 when the block before ended in CR
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = Load32(p + i);
    const std::uint32_t lf = Mask32(Equal32(v, '\n'));
    const std::uint32_t cr = Mask32(Equal32(v, '\r'));
    const std::uint32_t pairs = lf & ((cr << 1) | carry);
    count += static_cast<std::size_t>(__builtin_popcount(lf) + __builtin_popcount(cr) - __builtin_popcount(pairs));
    carry = cr >> 31;
  }
  return count + LineEndUnits(p, i, n, carry != 0);
}
#endif

#ifdef __SSE2__
inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline std::uint32_t Mask16(__m128i v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }

inline __m128i Equal16(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

std::size_t FindAboveSpaceSse2(const char* p, std::size_t n) {
  const __m128i space = _mm_set1_epi8(0x20);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load16(p + i);
    const std::uint32_t mask = ~Mask16(_mm_cmpeq_epi8(_mm_max_epu8(v, space), space)) & 0xFFFF;
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return AboveSpaceBytes(p, i, n);
}

std::size_t FindLineBreakSse2(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load16(p + i);
    const std::uint32_t mask = Mask16(_mm_or_si128(Equal16(v, '\n'), Equal16(v, '\r')));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return LineBreakBytes(p, i, n);
}

// A byte counter per lane, summed before it can pass 255: no popcount
// instruction, which SSE2 alone does not promise. Each block looks at the
// byte after it, so blocks stop one byte short of the end.
std::size_t CountLineEndsSse2(const char* p, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t ends = 0;
  std::size_t i = 0;
  while (i + 17 <= n) {
    __m128i counts = zero;
    for (int batch = 0; batch < 255 && i + 17 <= n; ++batch, i += 16) {
      const __m128i here = Load16(p + i);
      const __m128i next = Load16(p + i + 1);
      const __m128i isEnd = _mm_or_si128(Equal16(here, '\n'), _mm_andnot_si128(Equal16(next, '\n'), Equal16(here, '\r')));
      counts = _mm_sub_epi8(counts, isEnd);  // an end is -1
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    ends += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
  // A CR that ended the last block was counted only if no LF follows it.
  return ends + LineEndUnits(p, i, n, false);
}
#endif

}  // namespace

TVectorWidth VectorWidth() { return Width(); }

TVectorWidth UseVectorWidth(TVectorWidth width) {
  g_limit = width;
  return Width();
}

std::size_t FindAboveSpace(const char* p, std::size_t n) {
  // Most lines start with a byte above 0x20.
  if (n == 0 || static_cast<unsigned char>(p[0]) > 0x20) return 0;
  switch (Width()) {
#ifdef GW_X86
    case TVectorWidth::Avx2: return FindAboveSpaceAvx2(p, n);
#endif
#ifdef __SSE2__
    case TVectorWidth::Sse2: return FindAboveSpaceSse2(p, n);
#endif
    default: return AboveSpaceBytes(p, 0, n);
  }
}

std::size_t FindLineBreak(const char* p, std::size_t n) {
  switch (Width()) {
#ifdef GW_X86
    case TVectorWidth::Avx2: return FindLineBreakAvx2(p, n);
#endif
#ifdef __SSE2__
    case TVectorWidth::Sse2: return FindLineBreakSse2(p, n);
#endif
    default: return LineBreakBytes(p, 0, n);
  }
}

std::size_t CountLineEnds(const char* p, std::size_t n) {
  switch (Width()) {
#ifdef GW_X86
    case TVectorWidth::Avx2: return CountLineEndsAvx2(p, n);
#endif
#ifdef __SSE2__
    case TVectorWidth::Sse2: return CountLineEndsSse2(p, n);
#endif
    default: return LineEndUnits(p, 0, n, false);
  }
}

std::size_t CountLineEnds(const char16_t* p, std::size_t n) {
  // Units in memory are stored in the machine's own byte order.
  constexpr TByteOrder kNative = std::endian::native == std::endian::big ? TByteOrder::Big : TByteOrder::Little;
  return CountLineEnds16(reinterpret_cast<const char*>(p), n, kNative);
}

namespace {

// Units read through Text: Text::At(i) the unit, Text::Ends(i, n) the line
// ends among the n units from i, as CountLineEnds counts them.
template <class Unit>
struct TUnitText {
  const Unit* p;
  std::size_t n;
  unsigned At(std::size_t i) const { return static_cast<std::make_unsigned_t<Unit>>(p[i]); }
  std::size_t Ends(std::size_t i, std::size_t count) const { return CountLineEnds(p + i, count); }
};

struct TStoredUtf16Text {
  const char* p;
  std::size_t n;
  TByteOrder order;
  unsigned At(std::size_t i) const { return Utf16Unit(p, i, order); }
  std::size_t Ends(std::size_t i, std::size_t count) const { return CountLineEnds16(p + 2 * i, count, order); }
};

// Just after the last line end in [0, to), or 0; unit `to` is looked at
// when there is one.
template <class Text>
std::size_t LastLineEnd(const Text& text, std::size_t to) {
  for (std::size_t j = to; j > 0; --j) {
    const unsigned c = text.At(j - 1);
    if (c == '\n' || (c == '\r' && (j == text.n || text.At(j) != '\n'))) return j;
  }
  return 0;
}

template <class Text>
TLineEndsPassed PassLineEndsIn(const Text& text, std::int64_t& lines, bool atEnd) {
  TLineEndsPassed passed;
  const std::size_t n = text.n;
  constexpr std::size_t kBlock = 4096;
  std::size_t i = 0;
  // Whole blocks that hold fewer ends than lines are left are passed by
  // counting; the block that holds the last one is walked unit by unit. A
  // block that ends in the CR of a CR LF leaves that end to the next block.
  bool blockEnds = false;
  while (lines > 0 && n - i > kBlock) {
    const bool crLfAcross = text.At(i + kBlock - 1) == '\r' && text.At(i + kBlock) == '\n';
    const auto ends = static_cast<std::int64_t>(text.Ends(i, kBlock) - (crLfAcross ? 1 : 0));
    if (ends >= lines) break;
    lines -= ends;
    i += kBlock;
    blockEnds = blockEnds || ends > 0;
  }
  // A CR just before i with an LF at i is no end: the LF is.
  if (blockEnds) passed.lastEnd = LastLineEnd(text, i);
  for (; lines > 0 && i < n; ++i) {
    const unsigned c = text.At(i);
    if (c == '\n') {
      --lines;
      passed.lastEnd = i + 1;
    } else if (c == '\r') {
      if (i + 1 == n && !atEnd) break;  // an LF may still follow
      if (i + 1 < n && text.At(i + 1) == '\n') continue;  // the LF ends the line
      --lines;
      passed.lastEnd = i + 1;
    }
  }
  passed.decided = i;
  return passed;
}

}  // namespace

TLineEndsPassed PassLineEnds(std::string_view text, std::int64_t& lines, bool atEnd) {
  return PassLineEndsIn(TUnitText<char>{text.data(), text.size()}, lines, atEnd);
}

TLineEndsPassed PassLineEnds(std::u16string_view text, std::int64_t& lines, bool atEnd) {
  return PassLineEndsIn(TUnitText<char16_t>{text.data(), text.size()}, lines, atEnd);
}

TLineEndsPassed PassLineEnds16(const char* p, std::size_t n, TByteOrder order, std::int64_t& lines, bool atEnd) {
  return PassLineEndsIn(TStoredUtf16Text{p, n, order}, lines, atEnd);
}

}  // namespace cli
