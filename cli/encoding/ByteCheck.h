// Well-formedness of cp932, EUC-JP, UTF-8 and UTF-16 bytes, checked as a whole
// text, in stretches on several threads, or part by part as the bytes
// arrive: a part may end inside a character, whose bytes are then checked
// again at the front of the next part.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "encoding/Utf.h"
#include "scan/Utf16Scan.h"
#include "support/WorkerPool.h"

namespace cli {

// What checking some bytes found. Invariant: bad is kAllValid or an offset
// into the bytes checked; unfinished is 0 when bad is set, and below 4.
struct TChunkCheck {
  std::size_t bad = kAllValid;  // the first byte that does not start a well-formed character
  std::size_t unfinished = 0;   // bytes at the end that begin a character not complete yet
  const char* what = "";        // what is wrong at bad
};

class TByteChecker {
 public:
  virtual ~TByteChecker() = default;
  // Checks bytes, which follow everything checked before except the
  // unfinished bytes of the last answer (they come again at the front).
  // With last, nothing follows: an unfinished character is a fault.
  virtual TChunkCheck Check(std::string_view bytes, bool last) const = 0;
};

// cp932: single bytes 00-7F and A1-DF; lead 81-9F or E0-FC, then trail
// 40-7E or 80-FC (NEC, IBM and user-defined characters included). Blocks of
// 64 bytes are checked with SSE2 where the processor has it.
class TCp932Checker : public TByteChecker {
 public:
  TChunkCheck Check(std::string_view bytes, bool last) const override;
};

// EUC-JP: single bytes 00-7F; 8E then A1-DF; 8F then two of A1-FE; two of
// A1-FE. Blocks of 64 bytes without 8F are checked with SSE2, as cp932.
class TEucJpChecker : public TByteChecker {
 public:
  TChunkCheck Check(std::string_view bytes, bool last) const override;
};

// Strict UTF-8 (FindInvalidUtf8); with refuseNul, a NUL byte is a fault
// too (text that holds NUL is likely UTF-16 or UTF-32 without a byte-order
// mark).
class TUtf8Checker : public TByteChecker {
 public:
  explicit TUtf8Checker(bool refuseNul = false) : refuseNul_(refuseNul) {}
  TChunkCheck Check(std::string_view bytes, bool last) const override;

 private:
  bool refuseNul_;
};

// The cp932 and EUC-JP checks one character at a time: the reference for
// their vector checks.
TChunkCheck CheckCp932ByteWise(std::string_view bytes, bool last);
TChunkCheck CheckEucJpByteWise(std::string_view bytes, bool last);

// For UTF-8 checked before: finds only where the last character is cut.
class TUtf8Boundaries : public TByteChecker {
 public:
  TChunkCheck Check(std::string_view bytes, bool last) const override;
};

// UTF-16 in either byte order: whole code units, each surrogate in a high
// and low pair. With last, an odd byte at the end is the fault, before any
// other (the whole text's length is checked first); a high surrogate at the
// end is one too. Not for FindInvalid on threads, whose stretches start
// after an LF byte.
class TUtf16Checker : public TByteChecker {
 public:
  explicit TUtf16Checker(TByteOrder order) : order_(order) {}
  TChunkCheck Check(std::string_view bytes, bool last) const override;

 private:
  TByteOrder order_;
};

// For UTF-16 checked before: finds only a code unit cut by the end.
class TUtf16Boundaries : public TByteChecker {
 public:
  TChunkCheck Check(std::string_view bytes, bool last) const override {
    return {kAllValid, last ? 0 : bytes.size() % 2, ""};
  }
};

// The whole text: offset of the first byte that starts no well-formed
// character (one cut off by the end included), or kAllValid.
std::size_t FindInvalid(std::string_view bytes, const TByteChecker& checker);
// The same, on up to `threads` stretches at once (StretchStarts).
std::size_t FindInvalid(std::string_view bytes, const TByteChecker& checker, unsigned threads);

// How many threads check a whole text of `size` bytes: one below 4 MiB,
// where starting threads costs more than they save; WorkerThreads() from
// there on.
unsigned CheckThreads(std::size_t size);

// Where up to `threads` stretches of about equal size start, each just after
// an LF (in all three encodings never part of another character), and last
// bytes.size(): each stretch checks out as a check from the first byte
// would find it.
std::vector<std::size_t> StretchStarts(std::string_view bytes, unsigned threads);

// check(stretch) on each stretch of bytes (StretchStarts), the first on this
// thread and the others on up to threads - 1 more: each result with its
// stretch's start, in order.
template <class Result, class Check>
std::vector<std::pair<std::size_t, Result>> CheckStretches(std::string_view bytes, unsigned threads,
                                                           const Check& check) {
  // One stretch: no pool (its set-up costs more than checking a small file).
  if (threads <= 1) return {{std::size_t{0}, check(bytes)}};
  const std::vector<std::size_t> starts = StretchStarts(bytes, threads);
  const std::size_t stretches = starts.size() - 1;
  auto stretch = [&](std::size_t i) { return check(bytes.substr(starts[i], starts[i + 1] - starts[i])); };
  TOrderedPool<Result> pool(static_cast<unsigned>(stretches - 1));
  for (std::size_t i = 1; i < stretches; ++i) pool.Add([&stretch, i] { return stretch(i); });
  std::vector<std::pair<std::size_t, Result>> results;
  results.emplace_back(starts[0], stretch(0));
  for (std::size_t i = 1; i < stretches; ++i) results.emplace_back(starts[i], pool.TakeOldest());
  return results;
}

}  // namespace cli
