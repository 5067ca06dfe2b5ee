#include "encoding/ContentDetection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "encoding/ByteCheck.h"
#include "encoding/DecodeError.h"
#include "encoding/JapaneseText.h"
#include "encoding/Uchardet.h"
#include "encoding/Utf.h"

namespace cli {
namespace {

// Enough text for the detector to be sure; it stops early when it is.
constexpr std::size_t kDetectorSample = std::size_t{1} << 20;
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

// Finds NUL bytes, as a checker of a text that holds none.
class TNulFinder : public TByteChecker {
 public:
  TChunkCheck Check(std::string_view bytes, bool) const override {
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (nul == nullptr) return {};
    return {static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()), 0, "NUL byte"};
  }
};

// One checker taken through a text block by block, up to its first fault.
// Invariant: text before from_ checks out, unless bad_ is set (kAllValid
// or the first fault's offset).
class TRunningCheck {
 public:
  explicit TRunningCheck(const TByteChecker& checker) : checker_(&checker) {}
  // Checks text up to `to`; with last, to is the text's end.
  void Through(std::string_view text, std::size_t to, bool last) {
    if (bad_ != kAllValid) return;
    const TChunkCheck check = checker_->Check(text.substr(from_, to - from_), last);
    if (check.bad != kAllValid) {
      bad_ = from_ + check.bad;
    } else {
      from_ = to - check.unfinished;
    }
  }
  std::size_t Bad() const { return bad_; }

 private:
  const TByteChecker* checker_;
  std::size_t from_ = 0;
  std::size_t bad_ = kAllValid;
};

// The first fault of each reading of a text, kAllValid where none.
struct TFaults {
  std::size_t nul = kAllValid;
  std::size_t utf8 = kAllValid;
  std::size_t cp932 = kAllValid;
  std::size_t eucJp = kAllValid;
};

const TNulFinder kNul;
const TUtf8Checker kUtf8;
const TCp932Checker kCp932;
const TEucJpChecker kEucJp;

// The four checks in one pass over blocks that stay in the caches while
// each check takes them in turn; each check stops at its first fault.
TFaults FaultsIn(std::string_view text) {
  constexpr std::size_t kBlock = std::size_t{1} << 18;
  TRunningCheck checks[] = {TRunningCheck(kNul), TRunningCheck(kUtf8), TRunningCheck(kCp932), TRunningCheck(kEucJp)};
  for (std::size_t to = 0; to < text.size();) {
    to = std::min(text.size(), to + kBlock);
    for (TRunningCheck& check : checks) check.Through(text, to, to == text.size());
  }
  return {checks[0].Bad(), checks[1].Bad(), checks[2].Bad(), checks[3].Bad()};
}

// FaultsIn over stretches on up to `threads` threads, this one taking the first.
TFaults FaultsOnThreads(std::string_view bytes, unsigned threads) {
  TFaults faults;
  for (const auto& [start, found] : CheckStretches<TFaults>(bytes, threads, FaultsIn)) {
    for (auto field : {&TFaults::nul, &TFaults::utf8, &TFaults::cp932, &TFaults::eucJp}) {
      if (faults.*field == kAllValid && found.*field != kAllValid) faults.*field = start + found.*field;
    }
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
  const TFaults faults = FaultsOnThreads(bytes, CheckThreads(bytes.size()));
  if (faults.nul != kAllValid) throw TDecodeError("NUL byte", faults.nul, NulHint(bytes));
  if (faults.utf8 == kAllValid) return {{TEncodingKind::Utf8, {}}, 0, false, true};
  const bool cp932 = faults.cp932 == kAllValid;
  const bool eucJp = faults.eucJp == kAllValid;
  if (!cp932 && !eucJp) {
    throw TDecodeError("invalid UTF-8", faults.utf8, "not cp932 or EUC-JP either; give --encoding if you know it");
  }
  const TEncodingKind kind = cp932 && eucJp ? PickJapanese(bytes, Uchardet()) : cp932 ? TEncodingKind::Cp932 : TEncodingKind::EucJp;
  return {{kind, {}}, 0, true, true};
}

}  // namespace cli
