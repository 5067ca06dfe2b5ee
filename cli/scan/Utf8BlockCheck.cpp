#include "scan/Utf8BlockCheck.h"

#include <cstring>
#include <stdexcept>

#include "scan/LineScan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GW_X86 1
#endif

namespace cli {
namespace {

// The last bytes that start a character their end cuts: the last byte
// from C0, the one before from E0, the one before that from F0.
bool CutAtEnd(std::uint32_t tail) {
  return (tail >> 24) >= 0xC0 || ((tail >> 16) & 0xFF) >= 0xE0 || ((tail >> 8) & 0xFF) >= 0xF0;
}

}  // namespace

bool TUtf8BlockCheck::Whole() const { return !bad && !CutAtEnd(tail); }

void TUtf8BlockCheck::PassBlank(const char* p, std::size_t n) {
  bad = bad || CutAtEnd(tail) || (refuseNul && n > 0 && std::memchr(p, '\0', n) != nullptr);
  tail = 0;
}

#ifdef GW_X86
namespace {

#define GW_AVX2 __attribute__((target("avx2,bmi,popcnt")))

// The lookup check: each byte with the one before it falls in one of a few
// classes of fault, told by three table lookups on its and its
// predecessor's nibbles; whatever all three tables agree on is a fault. A
// bit per class (two classes share a bit: they never meet in one lookup).
constexpr std::uint8_t kTooShort = 1 << 0;      // a lead, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0 80-9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4 90-BF, or F5 and above
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED A0-BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0 or C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5 and above, then 80-8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80-8F
constexpr std::uint8_t kTwoConts = 1 << 7;      // a continuation after one: right only inside 3- and 4-byte forms
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// A table of 16 bytes in both lanes, for _mm256_shuffle_epi8.
GW_AVX2 __m256i Table(std::uint8_t t0, std::uint8_t t1, std::uint8_t t2, std::uint8_t t3, std::uint8_t t4,
                      std::uint8_t t5, std::uint8_t t6, std::uint8_t t7, std::uint8_t t8, std::uint8_t t9,
                      std::uint8_t t10, std::uint8_t t11, std::uint8_t t12, std::uint8_t t13, std::uint8_t t14,
                      std::uint8_t t15) {
  const __m128i lane = _mm_setr_epi8(static_cast<char>(t0), static_cast<char>(t1), static_cast<char>(t2),
                                     static_cast<char>(t3), static_cast<char>(t4), static_cast<char>(t5),
                                     static_cast<char>(t6), static_cast<char>(t7), static_cast<char>(t8),
                                     static_cast<char>(t9), static_cast<char>(t10), static_cast<char>(t11),
                                     static_cast<char>(t12), static_cast<char>(t13), static_cast<char>(t14),
                                     static_cast<char>(t15));
  return _mm256_broadcastsi128_si256(lane);
}

// The check's tables and constants, made once per call.
struct TUtf8Tables {
  __m256i firstHigh, firstLow, secondHigh, low4, third, fourth, high, endCut;

  GW_AVX2 TUtf8Tables() {
    // The byte before, by its high nibble.
    firstHigh = Table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  //
                      kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                      //
                      kTooShort | kOverlong2,                                                          // C_
                      kTooShort,                                                                       // D_
                      kTooShort | kOverlong3 | kSurrogate,                                             // E_
                      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);                             // F_
    // The byte before, by its low nibble.
    constexpr std::uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
    firstLow = Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // _0
                     kCarry | kOverlong2,                            // _1
                     kCarry, kCarry,                                 // _2, _3
                     kCarry | kTooLarge,                             // _4
                     kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                     kLarge | kSurrogate,  // _D
                     kLarge, kLarge);
    // This byte, by its high nibble.
    constexpr std::uint8_t kCont = kTooLong | kOverlong2 | kTwoConts;
    secondHigh = Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                       kCont | kOverlong3 | kTooLarge1000 | kOverlong4,  // 8_
                       kCont | kOverlong3 | kTooLarge,                   // 9_
                       kCont | kSurrogate | kTooLarge,                   // A_
                       kCont | kSurrogate | kTooLarge,                   // B_
                       kTooShort, kTooShort, kTooShort, kTooShort);
    low4 = _mm256_set1_epi8(0x0F);
    // Saturating subtraction leaves the top bit on E0 and up, F0 and up.
    third = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    fourth = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    high = _mm256_set1_epi8(static_cast<char>(0x80));
    // What the last three bytes may be for a character not to go on.
    endCut = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,              //
                              static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                              static_cast<char>(0xC0 - 1));
  }
};

// The bytes of input moved N places on, the last N of prior in front.
template <int N>
GW_AVX2 inline __m256i Before(__m256i input, __m256i prior) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prior, input, 0x21), 16 - N);
}

// Nonzero bytes where input, after prior, breaks a rule.
GW_AVX2 inline __m256i Faults(const TUtf8Tables& t, __m256i input, __m256i prior) {
  const __m256i prev1 = Before<1>(input, prior);
  const __m256i byte1High = _mm256_shuffle_epi8(t.firstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), t.low4));
  const __m256i byte1Low = _mm256_shuffle_epi8(t.firstLow, _mm256_and_si256(prev1, t.low4));
  const __m256i byte2High = _mm256_shuffle_epi8(t.secondHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), t.low4));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
  // Two continuations in a row are right only as a 3- or 4-byte form's last.
  const __m256i must23 = _mm256_or_si256(_mm256_subs_epu8(Before<2>(input, prior), t.third),
                                         _mm256_subs_epu8(Before<3>(input, prior), t.fourth));
  return _mm256_xor_si256(_mm256_and_si256(must23, t.high), special);
}

// Compare results of 64 bytes as one mask.
GW_AVX2 inline std::uint64_t Bits(__m256i a, __m256i b) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
         (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(b))} << 32);
}

// The masks' constants: the units looked for.
struct TMaskTables {
  __m256i lf, cr, space, tab, wide0, wide1, wide2;

  GW_AVX2 explicit TMaskTables(const TMaskKind& kind)
      : lf(_mm256_set1_epi8('\n')),
        cr(_mm256_set1_epi8('\r')),
        space(_mm256_set1_epi8(' ')),
        tab(_mm256_set1_epi8('\t')),
        wide0(_mm256_set1_epi8(static_cast<char>(kind.wide[0]))),
        wide1(_mm256_set1_epi8(static_cast<char>(kind.wide[1]))),
        wide2(_mm256_set1_epi8(static_cast<char>(kind.wide[2]))) {}
};

// One block's masks from its two loads, as MaskBlocks makes them.
template <bool kWhitespace>
GW_AVX2 inline void MaskBlock(const TMaskTables& c, __m256i v0, __m256i v1, TUnitMasks& m) {
  const __m256i lf0 = _mm256_cmpeq_epi8(v0, c.lf), lf1 = _mm256_cmpeq_epi8(v1, c.lf);
  const __m256i cr0 = _mm256_cmpeq_epi8(v0, c.cr), cr1 = _mm256_cmpeq_epi8(v1, c.cr);
  m.lf = Bits(lf0, lf1);
  m.cr = Bits(cr0, cr1);
  if constexpr (kWhitespace) {
    const __m256i w0 = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v0, c.space), _mm256_cmpeq_epi8(v0, c.tab)),
                                       _mm256_cmpeq_epi8(v0, c.wide0));
    const __m256i w1 = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v1, c.space), _mm256_cmpeq_epi8(v1, c.tab)),
                                       _mm256_cmpeq_epi8(v1, c.wide0));
    // The units a white-space line may hold, and its end: mark is the rest.
    const __m256i u0 = _mm256_or_si256(_mm256_or_si256(w0, _mm256_or_si256(lf0, cr0)),
                                       _mm256_or_si256(_mm256_cmpeq_epi8(v0, c.wide1), _mm256_cmpeq_epi8(v0, c.wide2)));
    const __m256i u1 = _mm256_or_si256(_mm256_or_si256(w1, _mm256_or_si256(lf1, cr1)),
                                       _mm256_or_si256(_mm256_cmpeq_epi8(v1, c.wide1), _mm256_cmpeq_epi8(v1, c.wide2)));
    m.white = Bits(w0, w1);
    m.mark = ~Bits(u0, u1);
  } else {
    m.mark = ~Bits(_mm256_cmpeq_epi8(_mm256_max_epu8(v0, c.space), c.space),
                   _mm256_cmpeq_epi8(_mm256_max_epu8(v1, c.space), c.space));
    m.white = 0;
  }
}

template <bool kWhitespace, bool kRefuseNul>
GW_AVX2 void MaskAndCheckAvx2(const char* p, std::size_t blocks, const TMaskKind& kind, TUnitMasks* out,
                              TUtf8BlockCheck& check) {
  const TUtf8Tables t;
  const TMaskTables c(kind);
  __m256i prior = _mm256_set_epi32(static_cast<int>(check.tail), 0, 0, 0, 0, 0, 0, 0);
  __m256i cut = _mm256_subs_epu8(prior, t.endCut);  // prior's end cuts a character
  __m256i error = _mm256_setzero_si256();
  for (std::size_t b = 0; b < blocks; ++b, p += 64) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    MaskBlock<kWhitespace>(c, v0, v1, out[b]);
    if constexpr (kRefuseNul) {
      // A NUL byte is the fault: it leaves the byte set in error.
      const __m256i zero = _mm256_setzero_si256();
      error = _mm256_or_si256(error, _mm256_or_si256(_mm256_cmpeq_epi8(v0, zero), _mm256_cmpeq_epi8(v1, zero)));
    }
    // ASCII: only a character the block before left cut can be wrong.
    if (_mm256_movemask_epi8(_mm256_or_si256(v0, v1)) == 0) {
      error = _mm256_or_si256(error, cut);
    } else {
      error = _mm256_or_si256(error, _mm256_or_si256(Faults(t, v0, prior), Faults(t, v1, v0)));
      cut = _mm256_subs_epu8(v1, t.endCut);
    }
    prior = v1;
  }
  check.tail = static_cast<std::uint32_t>(_mm256_extract_epi32(prior, 7));
  check.bad = check.bad || !_mm256_testz_si256(error, error);
}

}  // namespace
#endif

bool FusedUtf8CheckRuns() {
#ifdef GW_X86
  return VectorWidth() == TVectorWidth::Avx2;
#else
  return false;
#endif
}

void MaskBlocksCheckingUtf8(const char* p, std::size_t blocks, const TMaskKind& kind, TUnitMasks* out,
                            TUtf8BlockCheck& check) {
#ifdef GW_X86
  if (kind.unitSize == 1 && FusedUtf8CheckRuns()) {
    using TForm = void (*)(const char*, std::size_t, const TMaskKind&, TUnitMasks*, TUtf8BlockCheck&);
    const TForm forms[2][2] = {{MaskAndCheckAvx2<false, false>, MaskAndCheckAvx2<false, true>},
                               {MaskAndCheckAvx2<true, false>, MaskAndCheckAvx2<true, true>}};
    const TForm form = forms[kind.whitespace ? 1 : 0][check.refuseNul ? 1 : 0];
    form(p, blocks, kind, out, check);
    return;
  }
#endif
  (void)p, (void)blocks, (void)kind, (void)out, (void)check;
  throw std::logic_error("the fused UTF-8 check runs only on bytes at the AVX2 width");
}

TUnitMasks MaskLastUnitsCheckingUtf8(const char* p, std::size_t units, const TMaskKind& kind,
                                     TUtf8BlockCheck& check) {
  // Padded with spaces, which are ASCII: a character the end cuts shows.
  char block[kBlockUnits];
  std::memset(block, ' ', sizeof block);
  std::memcpy(block, p, units);
  TUnitMasks ignored;
  MaskBlocksCheckingUtf8(block, 1, kind, &ignored, check);
  return MaskUnits(p, units, kind);
}

}  // namespace cli
