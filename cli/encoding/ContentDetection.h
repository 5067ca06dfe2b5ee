// Telling a text's encoding from its bytes, when it has no byte-order mark
// and none was named: UTF-8, cp932 or EUC-JP.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "encoding/ByteCheck.h"
#include "encoding/Encoding.h"

namespace cli {

class TUchardet;

// Checks taken through a text that comes in parts, each up to its first
// fault. ASCII is the same in UTF-8, cp932 and EUC-JP, so a check may start
// at the text's first byte above 0x7F. Invariant: every check has taken the
// text before its from_, or stopped at a fault.
class TRunningChecks {
 public:
  static constexpr std::uint64_t kNone = static_cast<std::uint64_t>(-1);
  // Every byte a check may have left unfinished comes again: this many.
  static constexpr std::size_t kOverlap = 4;

  // fromFirstHigh: the check starts at the first byte above 0x7F.
  void Add(const TByteChecker& checker, bool fromFirstHigh = false);
  // text: the input's bytes from offset `at`, after which the next call's
  // start at most kOverlap bytes before this call's end; with last nothing
  // follows.
  void Take(std::uint64_t at, std::string_view text, bool last);
  // The first fault of check k, and what it is; kNone when none was found.
  std::uint64_t Fault(std::size_t k) const { return checks_[k].fault; }
  const char* What(std::size_t k) const { return checks_[k].what; }
  // The first byte above 0x7F; kNone when none was seen.
  std::uint64_t FirstHigh() const { return firstHigh_; }
  // Tells what a search of the caller's found: no byte above 0x7F before
  // `to`, or the first at firstHigh.
  void Searched(std::uint64_t to, std::uint64_t firstHigh);

 private:
  struct TCheck {
    const TByteChecker* checker;
    bool fromFirstHigh;
    std::uint64_t from = 0;  // the first byte not checked yet
    std::uint64_t fault = kNone;
    const char* what = "";
  };
  std::vector<TCheck> checks_;
  std::uint64_t firstHigh_ = kNone;
  std::uint64_t searched_ = 0;  // no byte above 0x7F before this
};

// The first byte above 0x7F in bytes, or npos.
std::size_t FindFirstHigh(std::string_view bytes);
// The first byte that is NUL or above 0x7F, or npos: one pass for both
// searches while a text is plain ASCII.
std::size_t FindNulOrHigh(std::string_view bytes);

// What content detection found in a text: the first fault of each reading
// and the first byte above 0x7F (kNone where none).
struct TContentFaults {
  std::uint64_t nul = TRunningChecks::kNone;
  std::uint64_t utf8 = TRunningChecks::kNone;
  std::uint64_t cp932 = TRunningChecks::kNone;
  std::uint64_t eucJp = TRunningChecks::kNone;
  std::uint64_t firstHigh = TRunningChecks::kNone;

  // Takes what another stretch found, one that follows the stretches taken
  // before and starts where no character goes on from the byte before.
  void Then(const TContentFaults& later);
};

// The four checks of content detection (NUL, UTF-8, and from the first byte
// above 0x7F on, cp932 and EUC-JP) over a text that comes in parts.
// Invariant: no NUL lies before nulFrom_, unless nul_ is set.
class TContentChecks {
 public:
  TContentChecks();
  void Take(std::uint64_t at, std::string_view text, bool last);
  TContentFaults Faults() const;

 private:
  void FindNul(std::uint64_t at, std::string_view text);

  TRunningChecks checks_;
  std::uint64_t nul_ = TRunningChecks::kNone;
  std::uint64_t nulFrom_ = 0;
};

// The encoding for what detection found. head: the text's start (a NUL's
// message guesses from it which encoding holds NUL bytes); sample: the text
// from its first byte above 0x7F, up to a MiB (the detector's sample, when
// the text is well formed in both cp932 and EUC-JP). Throws TDecodeError
// for NUL bytes and for bytes that are none of the three.
TDetectedEncoding DecideByContent(const TContentFaults& faults, std::string_view head, std::string_view sample);

// The requested encoding or the one a byte-order mark shows
// (EncodingByRequestOrMark); else DetectByContent.
TDetectedEncoding DetectEncoding(std::string_view bytes, const std::optional<TEncoding>& requested);

// UTF-8 when the bytes are; else cp932 or EUC-JP when they are well formed
// in just one, PickJapanese with Uchardet() when they are in both.
// Throws TDecodeError for NUL bytes (UTF-16 or UTF-32 without a mark, most
// likely: the message names which) and for bytes that are none of the three.
TDetectedEncoding DetectByContent(std::string_view bytes);

// How much of a text, from its first byte above 0x7F, the detector reads.
inline constexpr std::size_t kDetectorSample = std::size_t{1} << 20;

// cp932 or EUC-JP for bytes well formed in both: uchardet's answer when it
// names one of them (named), else JapaneseByText's guess. sample: the
// text from its first byte above 0x7F, up to kDetectorSample. Throws
// std::runtime_error when uchardet cannot be loaded.
struct TJapanesePick {
  TEncodingKind kind;
  bool named;
};
TJapanesePick PickJapanese(std::string_view sample, const TUchardet& uchardet);

// The encoding that NUL bytes in a text suggest ("UTF-16LE", "UTF-32BE",
// ...), or nothing when their places show no pattern.
std::string_view GuessWideEncoding(std::string_view bytes);

}  // namespace cli
