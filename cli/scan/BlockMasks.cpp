/*
 * Builds, for each block of 64 code units, bit masks of its line feeds, carriage returns, mark
 * units and white units, bit k for unit k. MaskBlocks chooses on every call between AVX2, SSE2 and
 * unit-by-unit forms by VectorWidth(), and chooses the instance by kind's unit size, byte order
 * and white-space mode, each fixed at compile time. The vector forms compare whole vectors against
 * broadcast constants and gather the compare results in unit order with movemask. They build the
 * complement of mark and invert it. MaskUnits handles tails shorter than a block, always unit by
 * unit.
 */
#include "scan/BlockMasks.h"

#include "scan/LineScan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GW_X86 1
#endif

namespace cli {
namespace {

// A byte is read as unsigned, so 0x80 and up compare above 0x20; a 16-bit unit is read in
// kind.order.
unsigned UnitAt(const char* p, std::size_t i, const TMaskKind& kind) {
  return kind.unitSize == 1 ? static_cast<unsigned char>(p[i]) : Utf16Unit(p, i, kind.order);
}

// Only the first wideCount entries of wide are looked at.
bool IsWideUnit(unsigned u, const TMaskKind& kind) {
  for (std::size_t k = 0; k < kind.wideCount; ++k) {
    if (u == kind.wide[k]) return true;
  }
  return false;
}

// Unit by unit: the scalar width, and the last units short of a block.
TUnitMasks MaskEach(const char* p, std::size_t units, const TMaskKind& kind) {
  // units must be at most 64, since unit i sets bit i; higher bits stay clear. Example without
  // white-space mode: "a\r\n" gives lf 0b100, cr 0b010 and mark 0b001.
  TUnitMasks m;
  for (std::size_t i = 0; i < units; ++i) {
    const unsigned u = UnitAt(p, i, kind);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (u == '\n') m.lf |= bit;
    if (u == '\r') m.cr |= bit;
    if (kind.whitespace) {
      const bool space = u == ' ' || u == '\t';
      if (space || (kind.wideCount > 0 && u == kind.wide[0])) m.white |= bit;
      if (!space && u != '\n' && u != '\r' && !IsWideUnit(u, kind)) m.mark |= bit;
    } else if (u > 0x20) {
      m.mark |= bit;
    }
  }
  return m;
}

#ifdef GW_X86
// The target attribute lets only these functions use AVX2, BMI and POPCNT, so the file runs on any
// x86; they are reached only when VectorWidth() says Avx2.
#define GW_AVX2 __attribute__((target("avx2,bmi,popcnt")))

// 32 bytes or 16 units to 32 mask bits: the units' compare results.
template <unsigned kSize>
struct TAvx2Lanes;

template <>
struct TAvx2Lanes<1> {
  GW_AVX2 static __m256i Set(unsigned u) { return _mm256_set1_epi8(static_cast<char>(u)); }
  GW_AVX2 static __m256i Equal(__m256i v, __m256i c) { return _mm256_cmpeq_epi8(v, c); }
  // max(v, 0x20) equals 0x20 exactly when v <= 0x20 unsigned. For example, 0x41 gives a maximum of
  // 0x41, so its lane is 0, and after the caller's inversion it is a mark.
  GW_AVX2 static __m256i AtMostSpace(__m256i v) {
    const __m256i space = _mm256_set1_epi8(0x20);
    return _mm256_cmpeq_epi8(_mm256_max_epu8(v, space), space);
  }
};

template <>
struct TAvx2Lanes<2> {
  GW_AVX2 static __m256i Set(unsigned u) { return _mm256_set1_epi16(static_cast<short>(u)); }
  GW_AVX2 static __m256i Equal(__m256i v, __m256i c) { return _mm256_cmpeq_epi16(v, c); }
  GW_AVX2 static __m256i AtMostSpace(__m256i v) {
    const __m256i space = _mm256_set1_epi16(0x20);
    return _mm256_cmpeq_epi16(_mm256_max_epu16(v, space), space);
  }
};

// Compare results of 64 units (two vectors of bytes, four of units) as one mask.
GW_AVX2 inline std::uint64_t Bits8(__m256i a, __m256i b) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
         (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(b))} << 32);
}

// The compare lanes are 0 or -1, so signed saturation keeps them 0 or -1 as bytes. Mask 0xD8 takes
// the 64-bit quarters in the order 0, 2, 1, 3.
GW_AVX2 inline std::uint32_t Bits16Pair(__m256i a, __m256i b) {
  // packs interleaves the 128-bit lanes: put them back in order.
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(packed));
}

// r holds four vectors of 16 units each: r[0] and r[1] give bits 0 to 31, and r[2] and r[3] give
// bits 32 to 63.
GW_AVX2 inline std::uint64_t Bits16(const __m256i* r) {
  return Bits16Pair(r[0], r[1]) | (std::uint64_t{Bits16Pair(r[2], r[3])} << 32);
}

template <unsigned kSize, bool kBig, bool kWhitespace>
GW_AVX2 void MaskBlocksAvx2(const char* p, std::size_t blocks, const TMaskKind& kind, TUnitMasks* out) {
  using L = TAvx2Lanes<kSize>;
  // A block is 64 * kSize bytes: two 32-byte loads for bytes, four for 16-bit units.
  constexpr int kVectors = 2 * kSize;
  const __m256i lf = L::Set('\n'), cr = L::Set('\r'), space = L::Set(' '), tab = L::Set('\t');
  const __m256i wide0 = L::Set(kind.wide[0]), wide1 = L::Set(kind.wide[1]), wide2 = L::Set(kind.wide[2]);
  // Swaps the two bytes of each unit, so big-endian units compare as the 16-bit lanes of this
  // little-endian machine.
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,  //
                                        1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  for (std::size_t b = 0; b < blocks; ++b, p += 64 * kSize) {
    __m256i isLf[kVectors], isCr[kVectors], mark[kVectors], white[kVectors];
    for (int k = 0; k < kVectors; ++k) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      if constexpr (kBig) v = _mm256_shuffle_epi8(v, swap);
      isLf[k] = L::Equal(v, lf);
      isCr[k] = L::Equal(v, cr);
      if constexpr (kWhitespace) {
        const __m256i spaceOrTab = _mm256_or_si256(L::Equal(v, space), L::Equal(v, tab));
        const __m256i isWide0 = L::Equal(v, wide0);
        white[k] = _mm256_or_si256(spaceOrTab, isWide0);
        // The units a white-space line may hold, and its end: mark is the rest.
        mark[k] = _mm256_or_si256(_mm256_or_si256(white[k], _mm256_or_si256(isLf[k], isCr[k])),
                                  _mm256_or_si256(L::Equal(v, wide1), L::Equal(v, wide2)));
      } else {
        // This holds the units at or below U+0020, the complement of mark.
        mark[k] = L::AtMostSpace(v);
      }
    }
    TUnitMasks& m = out[b];
    if constexpr (kSize == 1) {
      m.lf = Bits8(isLf[0], isLf[1]);
      m.cr = Bits8(isCr[0], isCr[1]);
      // mark is built as its complement throughout, so one inversion here gives the units that are
      // marks.
      m.mark = ~Bits8(mark[0], mark[1]);
      m.white = kWhitespace ? Bits8(white[0], white[1]) : 0;
    } else {
      m.lf = Bits16(isLf);
      m.cr = Bits16(isCr);
      m.mark = ~Bits16(mark);
      m.white = kWhitespace ? Bits16(white) : 0;
    }
  }
}
#endif

#ifdef __SSE2__
template <unsigned kSize>
struct TSse2Lanes;

template <>
struct TSse2Lanes<1> {
  static __m128i Set(unsigned u) { return _mm_set1_epi8(static_cast<char>(u)); }
  static __m128i Equal(__m128i v, __m128i c) { return _mm_cmpeq_epi8(v, c); }
  static __m128i AtMostSpace(__m128i v) {
    const __m128i space = _mm_set1_epi8(0x20);
    return _mm_cmpeq_epi8(_mm_max_epu8(v, space), space);
  }
  // 16 compare results, one per unit.
  static std::uint32_t Bits(const __m128i* r) { return static_cast<std::uint32_t>(_mm_movemask_epi8(r[0])); }
};

template <>
struct TSse2Lanes<2> {
  static __m128i Set(unsigned u) { return _mm_set1_epi16(static_cast<short>(u)); }
  static __m128i Equal(__m128i v, __m128i c) { return _mm_cmpeq_epi16(v, c); }
  // SSE2 has no unsigned 16-bit maximum: a saturating subtraction tells.
  static __m128i AtMostSpace(__m128i v) {
    // For example, 0x21 - 0x20 leaves 1 and is no match; anything at or below 0x20 saturates to 0.
    return _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x20)), _mm_setzero_si128());
  }
  static std::uint32_t Bits(const __m128i* r) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(r[0], r[1])));
  }
};

template <unsigned kSize, bool kBig, bool kWhitespace>
void MaskBlocksSse2(const char* p, std::size_t blocks, const TMaskKind& kind, TUnitMasks* out) {
  using L = TSse2Lanes<kSize>;
  // SSE2 loads 16 bytes at a time: four loads per block of bytes, eight per block of 16-bit units.
  constexpr int kVectors = 4 * kSize;
  const __m128i lf = L::Set('\n'), cr = L::Set('\r'), space = L::Set(' '), tab = L::Set('\t');
  const __m128i wide0 = L::Set(kind.wide[0]), wide1 = L::Set(kind.wide[1]), wide2 = L::Set(kind.wide[2]);
  for (std::size_t b = 0; b < blocks; ++b, p += 64 * kSize) {
    __m128i isLf[kVectors], isCr[kVectors], mark[kVectors], white[kVectors];
    for (int k = 0; k < kVectors; ++k) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      // Shifting each 16-bit lane left and right by 8 and combining the two swaps its bytes.
      if constexpr (kBig) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      isLf[k] = L::Equal(v, lf);
      isCr[k] = L::Equal(v, cr);
      if constexpr (kWhitespace) {
        white[k] = _mm_or_si128(_mm_or_si128(L::Equal(v, space), L::Equal(v, tab)), L::Equal(v, wide0));
        mark[k] = _mm_or_si128(_mm_or_si128(white[k], _mm_or_si128(isLf[k], isCr[k])),
                               _mm_or_si128(L::Equal(v, wide1), L::Equal(v, wide2)));
      } else {
        mark[k] = L::AtMostSpace(v);
      }
    }
    // Each of the four groups of 16 units takes kSize vectors, at r + k * kSize, and fills mask
    // bits 16k to 16k + 15.
    auto bits = [](const __m128i* r) {
      std::uint64_t m = 0;
      for (int k = 0; k < 4; ++k) m |= std::uint64_t{TSse2Lanes<kSize>::Bits(r + k * kSize)} << (16 * k);
      return m;
    };
    TUnitMasks& m = out[b];
    m.lf = bits(isLf);
    m.cr = bits(isCr);
    m.mark = ~bits(mark);
    m.white = kWhitespace ? bits(white) : 0;
  }
}
#endif

// Block b starts b * 64 * unitSize bytes after p.
void MaskBlocksEach(const char* p, std::size_t blocks, const TMaskKind& kind, TUnitMasks* out) {
  for (std::size_t b = 0; b < blocks; ++b) out[b] = MaskEach(p + b * 64 * kind.unitSize, 64, kind);
}

using TBlocksFunction = void (*)(const char*, std::size_t, const TMaskKind&, TUnitMasks*);

// The form for kind's units, byte order and masks.
#define GW_PICK(form)                                                                               \
  [](const TMaskKind& kind) -> TBlocksFunction {                                                    \
    if (kind.unitSize == 1) return kind.whitespace ? form<1, false, true> : form<1, false, false>; \
    if (kind.order == TByteOrder::Big) return kind.whitespace ? form<2, true, true> : form<2, true, false>; \
    return kind.whitespace ? form<2, false, true> : form<2, false, false>;                         \
  }

// VectorWidth() is read on every call, so a width lowered by UseVectorWidth holds for later calls.
// Byte order matters only for 2-byte units. The default covers Scalar and any width this build
// lacks.
TBlocksFunction BlocksFunction(const TMaskKind& kind) {
  switch (VectorWidth()) {
#ifdef GW_X86
    case TVectorWidth::Avx2: return GW_PICK(MaskBlocksAvx2)(kind);
#endif
#ifdef __SSE2__
    case TVectorWidth::Sse2: return GW_PICK(MaskBlocksSse2)(kind);
#endif
    default: return MaskBlocksEach;
  }
}

}  // namespace

// p must hold blocks * 64 * unitSize bytes; the vector forms use unaligned loads, so p needs no
// alignment.
void MaskBlocks(const char* p, std::size_t blocks, const TMaskKind& kind, TUnitMasks* out) {
  BlocksFunction(kind)(p, blocks, kind, out);
}

TUnitMasks MaskUnits(const char* p, std::size_t units, const TMaskKind& kind) { return MaskEach(p, units, kind); }

}  // namespace cli
