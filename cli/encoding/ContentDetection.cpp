#include "encoding/ContentDetection.h"

#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "encoding/ByteCheck.h"
#include "encoding/DecodeError.h"
#include "scan/LineScan.h"
#include "encoding/JapaneseText.h"
#include "encoding/Uchardet.h"
#include "encoding/Utf.h"

namespace cli {
namespace {

// Where NUL bytes sit in the first stretch tells UTF-16 from UTF-32.
constexpr std::size_t kNulSample = std::size_t{1} << 16;

// Cp932 or EucJp when uchardet names one of them. Nothing when it names
// another encoding (ISO-8859-7 for 基本形 in EUC-JP, say), none, or cannot
// make a detector (no memory).
std::optional<TEncodingKind> DetectorsJapanese(std::string_view sample, const TUchardet& uchardet) {
  const std::string name = uchardet.Charset(sample);
  if (name == "EUC-JP") return TEncodingKind::EucJp;
  if (name == "SHIFT_JIS") return TEncodingKind::Cp932;
  return std::nullopt;
}

const TUtf8Checker kUtf8;
const TCp932Checker kCp932;
const TEucJpChecker kEucJp;

}  // namespace

// 64 bytes at a time while none is found: an ASCII text is searched
// through, alongside the checks.
std::size_t FindFirstHigh(std::string_view bytes) {
  const auto load = [&bytes](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
  };
  std::size_t i = 0;
  for (; i + 64 <= bytes.size(); i += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(load(i), load(i + 16)), _mm_or_si128(load(i + 32), load(i + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 16 <= bytes.size(); i += 16) {
    if (const int high = _mm_movemask_epi8(load(i))) return i + static_cast<std::size_t>(__builtin_ctz(high));
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) > 0x7F) return i;
  }
  return std::string_view::npos;
}

#if defined(__x86_64__)
// The start of the first 64 bytes from p that hold NUL or a byte above
// 0x7F, or the last whole 64 bytes' end: a byte from 0x01 to 0x7F is the
// one above zero as a signed byte. An ASCII text is searched whole, so this
// costs what the search for NUL alone did.
__attribute__((target("avx2"))) std::size_t NulOrHighBlockAvx2(const char* p, std::size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    const __m256i ascii = _mm256_and_si256(_mm256_cmpgt_epi8(low, zero), _mm256_cmpgt_epi8(high, zero));
    if (_mm256_movemask_epi8(ascii) != -1) break;
  }
  return i;
}
#endif

std::size_t FindNulOrHigh(std::string_view bytes) {
  const auto load = [&bytes](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
  };
  const __m128i zero = _mm_setzero_si128();
  // High bytes have the sign bit set; a NUL sets it by comparing equal to zero.
  const auto marks = [&](__m128i v) { return _mm_or_si128(v, _mm_cmpeq_epi8(v, zero)); };
  std::size_t i = 0;
#if defined(__x86_64__)
  if (VectorWidth() == TVectorWidth::Avx2) i = NulOrHighBlockAvx2(bytes.data(), bytes.size());
#endif
  for (; i + 64 <= bytes.size(); i += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(marks(load(i)), marks(load(i + 16))),
                                     _mm_or_si128(marks(load(i + 32)), marks(load(i + 48))));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 16 <= bytes.size(); i += 16) {
    if (const int mark = _mm_movemask_epi8(marks(load(i)))) return i + static_cast<std::size_t>(__builtin_ctz(mark));
  }
  for (; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0 || b > 0x7F) return i;
  }
  return std::string_view::npos;
}

namespace {

TContentFaults FaultsIn(std::string_view text) {
  TContentChecks checks;
  checks.Take(0, text, true);
  return checks.Faults();
}

// FaultsIn over stretches on up to `threads` threads, this one taking the first.
TContentFaults FaultsOnThreads(std::string_view bytes, unsigned threads) {
  TContentFaults faults;
  for (const auto& [start, found] : CheckStretches<TContentFaults>(bytes, threads, FaultsIn)) {
    TContentFaults moved = found;
    for (auto field : {&TContentFaults::nul, &TContentFaults::utf8, &TContentFaults::cp932, &TContentFaults::eucJp,
                       &TContentFaults::firstHigh}) {
      if (moved.*field != TRunningChecks::kNone) moved.*field += start;
    }
    faults.Then(moved);
  }
  return faults;
}

std::string NulHint(std::string_view bytes) {
  const std::string_view guess = GuessWideEncoding(bytes);
  if (guess.empty()) return "not a text in UTF-8, cp932 or EUC-JP; give --encoding if it is text";
  return "most likely " + std::string(guess) + " without a byte-order mark; give --encoding " +
         std::string(guess) + " if it is";
}

}  // namespace

std::string_view GuessWideEncoding(std::string_view bytes) {
  const std::size_t groups = std::min(bytes.size(), kNulSample) / 4;
  std::array<std::size_t, 4> nuls{};  // NUL bytes at each place of a 4-byte group
  for (std::size_t i = 0; i < groups * 4; ++i) nuls[i % 4] += bytes[i] == '\0';
  // UTF-32 holds code points below U+110000: the top byte is always 0, the
  // next one nearly always.
  if (groups > 0 && nuls[3] == groups && nuls[2] * 2 > groups) return "UTF-32LE";
  if (groups > 0 && nuls[0] == groups && nuls[1] * 2 > groups) return "UTF-32BE";
  const std::size_t odd = nuls[1] + nuls[3];
  const std::size_t even = nuls[0] + nuls[2];
  if (odd > 2 * even) return "UTF-16LE";
  if (even > 2 * odd) return "UTF-16BE";
  return {};
}

void TRunningChecks::Add(const TByteChecker& checker, bool fromFirstHigh) {
  checks_.push_back(TCheck{&checker, fromFirstHigh});
}

void TRunningChecks::Take(std::uint64_t at, std::string_view text, bool last) {
  const std::uint64_t end = at + text.size();
  const bool lazy = std::any_of(checks_.begin(), checks_.end(),
                                [](const TCheck& c) { return c.fromFirstHigh && c.fault == kNone; });
  if (lazy && firstHigh_ == kNone && searched_ < end) {
    const std::uint64_t from = std::max(searched_, at);
    const std::size_t k = FindFirstHigh(text.substr(from - at));
    firstHigh_ = k == std::string_view::npos ? kNone : from + k;
    searched_ = end;
  }
  for (TCheck& c : checks_) {
    if (c.fault != kNone) continue;
    std::uint64_t from = std::max(c.from, at);
    if (c.fromFirstHigh) {
      if (firstHigh_ == kNone) {
        c.from = end;
        continue;
      }
      from = std::max(from, firstHigh_);
    }
    if (from > end) continue;
    const TChunkCheck check = c.checker->Check(text.substr(from - at), last);
    if (check.bad != kAllValid) {
      c.fault = from + check.bad;
      c.what = check.what;
    } else {
      c.from = end - check.unfinished;
    }
  }
}

void TRunningChecks::Searched(std::uint64_t to, std::uint64_t firstHigh) {
  if (firstHigh_ != kNone) return;
  firstHigh_ = firstHigh;
  searched_ = std::max(searched_, to);
}

void TContentFaults::Then(const TContentFaults& later) {
  for (auto field : {&TContentFaults::nul, &TContentFaults::utf8, &TContentFaults::cp932, &TContentFaults::eucJp,
                     &TContentFaults::firstHigh}) {
    if (this->*field == TRunningChecks::kNone) this->*field = later.*field;
  }
}

TContentChecks::TContentChecks() {
  checks_.Add(kUtf8);
  checks_.Add(kCp932, true);
  checks_.Add(kEucJp, true);
}

void TContentChecks::Take(std::uint64_t at, std::string_view text, bool last) {
  if (nul_ == TRunningChecks::kNone) FindNul(at, text);
  checks_.Take(at, text, last);
}

// NUL and the first byte above 0x7F in one pass until either shows; then
// NUL alone.
void TContentChecks::FindNul(std::uint64_t at, std::string_view text) {
  const std::uint64_t end = at + text.size();
  std::uint64_t from = std::max(nulFrom_, at);
  nulFrom_ = end;
  if (from >= end) return;
  if (checks_.FirstHigh() == TRunningChecks::kNone) {
    const std::size_t k = FindNulOrHigh(text.substr(from - at));
    if (k == std::string_view::npos) {
      checks_.Searched(end, TRunningChecks::kNone);
      return;
    }
    if (text[from - at + k] == '\0') {
      nul_ = from + k;
      return;
    }
    checks_.Searched(end, from + k);
    from += k;
  }
  if (const void* nul = std::memchr(text.data() + (from - at), '\0', end - from)) {
    nul_ = from + static_cast<std::uint64_t>(static_cast<const char*>(nul) - (text.data() + (from - at)));
  }
}

TContentFaults TContentChecks::Faults() const {
  return {nul_, checks_.Fault(0), checks_.Fault(1), checks_.Fault(2), checks_.FirstHigh()};
}

TJapanesePick PickJapanese(std::string_view sample, const TUchardet& uchardet) {
  sample = sample.substr(0, kDetectorSample);
  if (const auto named = DetectorsJapanese(sample, uchardet)) return {*named, true};
  return {JapaneseByText(sample), false};
}

TDetectedEncoding DetectEncoding(std::string_view bytes, const std::optional<TEncoding>& requested) {
  if (const auto known = EncodingByRequestOrMark(bytes, requested)) return *known;
  return DetectByContent(bytes);
}

TDetectedEncoding DecideByContent(const TContentFaults& faults, std::string_view head, std::string_view sample) {
  constexpr std::uint64_t kNone = TRunningChecks::kNone;
  if (faults.nul != kNone) throw TDecodeError("NUL byte", faults.nul, NulHint(head));
  if (faults.utf8 == kNone) return {{TEncodingKind::Utf8, {}}, 0, false, true};
  const bool cp932 = faults.cp932 == kNone;
  const bool eucJp = faults.eucJp == kNone;
  if (!cp932 && !eucJp) {
    throw TDecodeError("invalid UTF-8", faults.utf8, "not cp932 or EUC-JP either; give --encoding if you know it");
  }
  if (cp932 != eucJp) return {{cp932 ? TEncodingKind::Cp932 : TEncodingKind::EucJp, {}}, 0, true, true};
  const TJapanesePick pick = PickJapanese(sample, Uchardet());
  TDetectedEncoding found{{pick.kind, {}}, 0, true, true};
  found.guessed = !pick.named;
  return found;
}

TDetectedEncoding DetectByContent(std::string_view bytes) {
  const TContentFaults faults = FaultsOnThreads(bytes, CheckThreads(bytes.size()));
  const std::string_view sample =
      faults.firstHigh == TRunningChecks::kNone ? std::string_view() : bytes.substr(faults.firstHigh);
  return DecideByContent(faults, bytes, sample);
}

}  // namespace cli
