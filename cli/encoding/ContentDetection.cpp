#include "encoding/ContentDetection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "encoding/ByteCheck.h"
#include "encoding/DecodeError.h"
#include "encoding/JapaneseText.h"
#include "encoding/Uchardet.h"
#include "encoding/Utf.h"
#include "support/Threads.h"

namespace cli {
namespace {

// Enough text for the detector to be sure; it stops early when it is.
constexpr std::size_t kDetectorSample = std::size_t{1} << 20;
// Where NUL bytes sit in the first stretch tells UTF-16 from UTF-32.
constexpr std::size_t kNulSample = std::size_t{1} << 16;
// Texts this long are checked for UTF-8 on several threads.
constexpr std::size_t kThreadedCheck = std::size_t{1} << 22;

// Cp932 or EucJp when uchardet names one of them. Nothing when it names
// another encoding (ISO-8859-7 for 基本形 in EUC-JP, say), none, or cannot
// make a detector (no memory).
std::optional<TEncodingKind> DetectorsJapanese(std::string_view sample, const TUchardet& uchardet) {
  const std::string name = uchardet.Charset(sample);
  if (name == "EUC-JP") return TEncodingKind::EucJp;
  if (name == "SHIFT_JIS") return TEncodingKind::Cp932;
  return std::nullopt;
}

unsigned CheckThreads(std::string_view bytes) { return bytes.size() >= kThreadedCheck ? WorkerThreads() : 1; }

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

TEncodingKind PickJapanese(std::string_view bytes, const TUchardet& uchardet) {
  const std::string_view sample = bytes.substr(0, kDetectorSample);
  if (const auto named = DetectorsJapanese(sample, uchardet)) return *named;
  return JapaneseByText(sample);
}

TDetectedEncoding DetectEncoding(std::string_view bytes, const std::optional<TEncoding>& requested) {
  if (const auto known = EncodingByRequestOrMark(bytes, requested)) return *known;
  return DetectByContent(bytes);
}

TDetectedEncoding DetectByContent(std::string_view bytes) {
  const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
  if (nul != nullptr) {
    throw TDecodeError("NUL byte", static_cast<const char*>(nul) - bytes.data(), NulHint(bytes));
  }
  const std::size_t badUtf8 = FindInvalid(bytes, TUtf8Checker(), CheckThreads(bytes));
  if (badUtf8 == kAllValid) return {{TEncodingKind::Utf8, {}}, 0, false, true};
  const bool cp932 = FindInvalid(bytes, TCp932Checker(), CheckThreads(bytes)) == kAllValid;
  const bool eucJp = FindInvalid(bytes, TEucJpChecker(), CheckThreads(bytes)) == kAllValid;
  if (!cp932 && !eucJp) {
    throw TDecodeError("invalid UTF-8", badUtf8, "not cp932 or EUC-JP either; give --encoding if you know it");
  }
  const TEncodingKind kind = cp932 && eucJp ? PickJapanese(bytes, Uchardet()) : cp932 ? TEncodingKind::Cp932 : TEncodingKind::EucJp;
  return {{kind, {}}, 0, true, true};
}

}  // namespace cli
