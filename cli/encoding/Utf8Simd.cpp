#include "encoding/Utf8Simd.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GAPWRIGHT_HAVE_AVX2_PATH 1
#endif

namespace cli {

#ifdef GAPWRIGHT_HAVE_AVX2_PATH
namespace {

// What a byte pair may be wrong with; a pair is ill-formed when all three
// lookups agree on one of these.
constexpr std::uint8_t kTooShort = 1 << 0;   // lead byte not followed by a continuation
constexpr std::uint8_t kTooLong = 1 << 1;    // continuation after ASCII
constexpr std::uint8_t kOverlong3 = 1 << 2;  // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;   // F4 90..BF and above
constexpr std::uint8_t kSurrogate = 1 << 4;  // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;  // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;   // continuation after continuation
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

#define GW_TARGET __attribute__((target("avx2")))

GW_TARGET inline __m256i Table(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2, std::uint8_t a3,
                               std::uint8_t a4, std::uint8_t a5, std::uint8_t a6, std::uint8_t a7,
                               std::uint8_t a8, std::uint8_t a9, std::uint8_t a10, std::uint8_t a11,
                               std::uint8_t a12, std::uint8_t a13, std::uint8_t a14, std::uint8_t a15) {
  // The shuffle looks up within each 128-bit half, so both halves hold the table.
  return _mm256_setr_epi8(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15,
                          a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15);
}

GW_TARGET inline __m256i HighNibbles(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The input shifted by n bytes, the previous block's last bytes coming in.
template <int n>
GW_TARGET inline __m256i Prev(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
}

GW_TARGET inline __m256i SpecialCases(__m256i input, __m256i prev1) {
  const __m256i byte1High = _mm256_shuffle_epi8(
      Table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  //
            kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                    //
            kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
            kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
      HighNibbles(prev1));
  constexpr std::uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m256i byte1Low = _mm256_shuffle_epi8(
      Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
            kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
            kLarge | kSurrogate, kLarge, kLarge),
      _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
  constexpr std::uint8_t kCont = kTooLong | kOverlong2 | kTwoConts;
  const __m256i byte2High = _mm256_shuffle_epi8(
      Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
            kCont | kOverlong3 | kTooLarge1000 | kOverlong4, kCont | kOverlong3 | kTooLarge,
            kCont | kSurrogate | kTooLarge, kCont | kSurrogate | kTooLarge,  //
            kTooShort, kTooShort, kTooShort, kTooShort),
      HighNibbles(input));
  return _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
}

// Third and fourth bytes of 3- and 4-byte sequences must be continuations
// (they show up as "two continuations" above, which is then no fault).
GW_TARGET inline __m256i MultibyteLengths(__m256i input, __m256i previous, __m256i special) {
  const __m256i third = _mm256_subs_epu8(Prev<2>(input, previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(Prev<3>(input, previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
  const __m256i must23 = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
  return _mm256_xor_si256(must23, special);
}

// Nonzero when the block ends inside a sequence.
GW_TARGET inline __m256i Incomplete(__m256i input) {
  const __m256i limits = _mm256_setr_epi8(
      char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
      char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
      char(255), char(255), char(255), char(255), char(255), char(255), char(255), char(255),
      char(255), char(255), char(255), char(255), char(255), char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
  return _mm256_subs_epu8(input, limits);
}

// The check's state from one block to the next.
struct TBlockCheck {
  __m256i error;
  __m256i previous;
  __m256i previousIncomplete;
};

GW_TARGET inline void CheckBlock(TBlockCheck& state, __m256i input) {
  if (_mm256_movemask_epi8(input) == 0) {
    // Plain ASCII: only a sequence left open by the block before is a fault.
    state.error = _mm256_or_si256(state.error, state.previousIncomplete);
    state.previousIncomplete = _mm256_setzero_si256();
  } else {
    const __m256i special = SpecialCases(input, Prev<1>(input, state.previous));
    state.error = _mm256_or_si256(state.error, MultibyteLengths(input, state.previous, special));
    state.previousIncomplete = Incomplete(input);
  }
  state.previous = input;
}

GW_TARGET bool IsValidAvx2(const char* data, std::size_t size) {
  TBlockCheck state{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    CheckBlock(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)));
  }
  // The rest, padded with zero bytes; these end any sequence still open.
  alignas(32) char last[32] = {};
  if (size > i) std::memcpy(last, data + i, size - i);
  CheckBlock(state, _mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
  const __m256i error = _mm256_or_si256(state.error, state.previousIncomplete);
  return _mm256_testz_si256(error, error) != 0;
}

}  // namespace

bool Utf8SimdAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

bool IsValidUtf8Simd(std::string_view bytes) { return IsValidAvx2(bytes.data(), bytes.size()); }

#else

bool Utf8SimdAvailable() { return false; }
bool IsValidUtf8Simd(std::string_view) { return false; }

#endif

}  // namespace cli
