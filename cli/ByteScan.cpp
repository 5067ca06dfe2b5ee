/*
 * Finds the first byte above 0x20, finds the first CR or LF, counts line ends and tests for spaces
 * or tabs in a byte range. Each public function picks a 32-byte AVX2 loop when the processor
 * reports AVX2, BMI and POPCNT, or else a 16-byte SSE2 loop where the build targets SSE2. The
 * bytes a vector cannot cover go to a plain byte loop. The AVX2 helpers return how far they got,
 * so that loop resumes there with the right state.
 */
#include "ByteScan.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only x86 builds compile the AVX2 helpers and the processor check below.
#define GW_X86 1
#endif

namespace cli {
namespace {

// The byte-wise forms, for the tails shorter than a vector.
std::size_t AboveSpaceBytes(const char* p, std::size_t i, std::size_t n) {
  while (i < n && static_cast<unsigned char>(p[i]) <= 0x20) ++i;
  return i;
}

std::size_t LineBreakBytes(const char* p, std::size_t i, std::size_t n) {
  while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
  return i;
}

#ifdef GW_X86
// The target attribute lets these functions use AVX2 in a build that does not target it, so they
// may run only after HasAvx2 is true.
#define GW_AVX2 __attribute__((target("avx2,bmi,popcnt")))

// Asked once at start-up: a plain load on every scan after that.
const bool kHasAvx2 = [] {
  // __builtin_cpu_supports needs the processor data filled in, which a static initializer cannot
  // count on having happened yet.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
}();

inline bool HasAvx2() { return kHasAvx2; }

// Mask of the bytes above 0x20 in 32 bytes.
GW_AVX2 inline std::uint32_t AboveMask32(const char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i space = _mm256_set1_epi8(0x20);
  // There is no unsigned byte compare, so max(v, 0x20) == 0x20 marks bytes at most 0x20: 0x09
  // gives 0x20 (marked), 0x80 gives 0x80 (not marked, so bytes 80-FF count as above space).
  const __m256i atMost = _mm256_cmpeq_epi8(_mm256_max_epu8(v, space), space);
  // All 32 movemask bits are in use, so the inverted mask needs no trimming.
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(atMost));
}

GW_AVX2 inline std::uint32_t ByteMask32(const char* p, char a, char b) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(a)), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(b)))));
}

GW_AVX2 std::size_t FindAboveSpaceAvx2(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const std::uint32_t mask = AboveMask32(p + i);
    // Movemask bit k is byte k, so the lowest set bit is the first match: a mask of 0b1000 gives i
    // + 3.
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  // Fewer than 32 bytes remain; the byte loop starts at i.
  return AboveSpaceBytes(p, i, n);
}

GW_AVX2 std::size_t FindLineBreakAvx2(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const std::uint32_t mask = ByteMask32(p + i, '\n', '\r');
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return LineBreakBytes(p, i, n);
}

GW_AVX2 std::size_t CountLineBreaksAvx2(const char* p, std::size_t n, std::size_t& done, bool& crBefore) {
  std::size_t count = 0;
  std::uint32_t carry = 0;  // 1 when the block before ended in CR
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const auto lf = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))));
    const auto cr = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))));
    // Shifting cr left by one puts each CR's bit on the byte after it, and carry sets bit 0 when
    // the block before ended in CR. A CR at byte 31 of one block and an LF at byte 0 of the next
    // still pair.
    const std::uint32_t pairs = lf & ((cr << 1) | carry);
    // Each CR and each LF counts once, and each CR LF pair loses one: "\r\n" gives 1 + 1 - 1 = 1.
    count += static_cast<std::size_t>(__builtin_popcount(lf) + __builtin_popcount(cr) - __builtin_popcount(pairs));
    carry = cr >> 31;
  }
  // The caller's byte loop continues from done and needs crBefore to pair an LF that follows a CR
  // ending the last block.
  done = i;
  crBefore = carry != 0;
  return count;
}

GW_AVX2 bool HasSpaceOrTabAvx2(const char* p, std::size_t n, std::size_t& done) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    if (ByteMask32(p + i, ' ', '\t') != 0) return true;
  }
  // done is only set when nothing was found, because a hit makes the caller return at once.
  done = i;
  return false;
}
#endif

#if defined(__SSE2__)
inline std::uint32_t AboveMask16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i atMost = _mm_cmpeq_epi8(_mm_max_epu8(v, space), space);
  // Inverting also sets the upper 16 bits, which have no bytes behind them.
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(atMost)) & 0xFFFF;
}

inline std::uint32_t ByteMask16(const char* p, char a, char b) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)))));
}
#endif

}  // namespace

std::size_t FindAboveSpace(const char* p, std::size_t n) {
  // Most lines start with a byte above 0x20.
  if (n == 0 || static_cast<unsigned char>(p[0]) > 0x20) return 0;
#ifdef GW_X86
  if (HasAvx2()) return FindAboveSpaceAvx2(p, n);
#endif
  std::size_t i = 0;
#if defined(__SSE2__)
  // Used when AVX2 is missing, or outside x86 where the build still targets SSE2.
  for (; i + 16 <= n; i += 16) {
    const std::uint32_t mask = AboveMask16(p + i);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  return AboveSpaceBytes(p, i, n);
}

std::size_t FindLineBreak(const char* p, std::size_t n) {
#ifdef GW_X86
  if (HasAvx2()) return FindLineBreakAvx2(p, n);
#endif
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const std::uint32_t mask = ByteMask16(p + i, '\n', '\r');
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  return LineBreakBytes(p, i, n);
}

std::size_t CountLineBreaks(const char* p, std::size_t n) {
  std::size_t count = 0;
  std::size_t i = 0;
  bool crBefore = false;
#ifdef GW_X86
  // Without AVX2, i stays 0 and crBefore false, so the byte loop counts everything.
  if (HasAvx2()) count = CountLineBreaksAvx2(p, n, i, crBefore);
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r') {
      ++count;
    } else if (p[i] == '\n' && !crBefore) {
      ++count;
    }
    crBefore = p[i] == '\r';
  }
  return count;
}

bool HasSpaceOrTab(const char* p, std::size_t n) {
  std::size_t i = 0;
#ifdef GW_X86
  // When AVX2 finds nothing, i holds the bytes already covered. Without AVX2 it stays 0.
  if (HasAvx2() && HasSpaceOrTabAvx2(p, n, i)) return true;
#endif
  for (; i < n; ++i) {
    if (p[i] == ' ' || p[i] == '\t') return true;
  }
  return false;
}

}  // namespace cli
