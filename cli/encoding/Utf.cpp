#include "encoding/Utf.h"

#include <cstdint>
#include <algorithm>
#include <atomic>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "support/SharedLibrary.h"

namespace cli {
namespace {

bool InRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// Length of the well-formed sequence at bytes[i], or 0 when there is none
// (the ranges of the Unicode standard's table of well-formed byte sequences).
std::size_t SequenceLength(std::string_view bytes, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  const std::size_t left = bytes.size() - i;
  const unsigned char b0 = at(0);
  if (b0 < 0x80) return 1;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  std::size_t length = 0;
  if (InRange(b0, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(b0, 0xE0, 0xEF)) {
    length = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlongs
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (InRange(b0, 0xF0, 0xF4)) {
    length = 4;
    if (b0 == 0xF0) lo = 0x90;  // no overlongs
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (left < length || !InRange(at(1), lo, hi)) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!InRange(at(k), 0x80, 0xBF)) return 0;
  }
  return length;
}

// simdjson's validate_utf8 (bool (const char*, std::size_t) noexcept),
// loaded at the first check: a run that checks nothing (--version, --help)
// does not load simdjson and the C++ runtime it links. Its name is the one
// this compiler gives it, found when the build was configured and checked
// against the library (encoding/CMakeLists.txt). Null when the library is
// missing: the byte-wise check then tells alone.
using TValidateUtf8 = bool(const char*, std::size_t) noexcept;

// Set once the validator has been looked for: loading need not be spared.
std::atomic<bool> validatorKnown{false};

TValidateUtf8* SimdjsonValidator() {
  static const TSharedLibrary simdjson(GAPWRIGHT_SIMDJSON_LIBRARY);
  static TValidateUtf8* const validate = [] {
    TValidateUtf8* const found = simdjson.Find<TValidateUtf8>(GAPWRIGHT_SIMDJSON_VALIDATE_UTF8);
    validatorKnown.store(true, std::memory_order_release);
    return found;
  }();
  return validate;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool VectorUtf8CheckLoaded() { return SimdjsonValidator() != nullptr; }

std::size_t FindInvalidUtf8ByteWise(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Plain ASCII goes eight bytes at a time.
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t length = SequenceLength(bytes, i);
    if (length == 0) return i;
    i += length;
  }
  return kAllValid;
}

std::size_t FindInvalidUtf8(std::string_view bytes) {
  // Text in another encoding nearly always shows a fault within its first
  // bytes, and a short text is checked byte-wise in less time than loading
  // simdjson takes: either is settled here without loading it. A fault this
  // close to the head's end may only be a character the cut split.
  constexpr std::size_t kHead = 128;
  if (bytes.size() <= kHead) return FindInvalidUtf8ByteWise(bytes);
  // Once it is loaded, simdjson takes the head too: a large text checked
  // block by block would pay a byte-wise head for every block.
  if (!validatorKnown.load(std::memory_order_acquire)) {
    const std::size_t inHead = FindInvalidUtf8ByteWise(bytes.substr(0, kHead));
    if (inHead != kAllValid && inHead + 4 <= kHead) return inHead;
  }
  // simdjson's validator runs the widest kernel this processor has, picked
  // at its first call, and only tells whether there is a fault; finding it
  // is rare.
  TValidateUtf8* const validate = SimdjsonValidator();
  if (validate != nullptr && validate(bytes.data(), bytes.size())) return kAllValid;
  return FindInvalidUtf8ByteWise(bytes);
}

std::size_t FindUnpairedSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return i;
    }
  }
  return kAllValid;
}

namespace {

// The ASCII bytes from p on (p < end, *p < 0x80) widened to o; returns how
// many. With SSE2 it widens 16 bytes at a time, stores them all and keeps
// those before the first byte above 0x7F: o never runs ahead of p, so the 16
// units stay inside the output, and the spare ones are overwritten later.
std::size_t WidenAscii(const unsigned char* p, const unsigned char* end, char16_t* o) {
  std::size_t k = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  while (end - p - k >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k + 8), _mm_unpackhi_epi8(block, zero));
    const int high = _mm_movemask_epi8(block);
    if (high != 0) return k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    k += 16;
  }
#endif
  for (; p + k < end && p[k] < 0x80; ++k) o[k] = p[k];
  return k;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  // Never more units than bytes: written through a pointer, then cut to size.
  std::u16string out(utf8.size(), u'\0');
  char16_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* const end = p + utf8.size();
  while (p < end) {
    const char32_t b0 = *p;
    if (b0 < 0x80) {
      const std::size_t k = WidenAscii(p, end, o);
      p += k;
      o += k;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {  // first: most of a Japanese text
      *o++ = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else if (b0 < 0xE0) {
      *o++ = static_cast<char16_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else {
      const char32_t c =
          (((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F)) - 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      p += 4;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace cli
