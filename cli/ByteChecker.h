// Checking an encoding's bytes as they arrive, part by part. A part may end
// inside a character: those last bytes are checked again at the start of
// the next part.
#pragma once

#include <cstddef>
#include <string_view>

#include "Utf.h"

namespace cli {

// Invariant: bad is kAllValid or an offset into the part checked; unfinished
// is 0 when bad is set.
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

// Strict UTF-8; with refuseNul, a NUL byte is a fault too (text that holds
// NUL is likely UTF-16 or UTF-32 without a byte-order mark).
class TUtf8Checker : public TByteChecker {
 public:
  explicit TUtf8Checker(bool refuseNul) : refuseNul_(refuseNul) {}
  TChunkCheck Check(std::string_view bytes, bool last) const override;

 private:
  bool refuseNul_;
};

// For UTF-8 checked before: finds only where the last character is cut.
class TUtf8Boundaries : public TByteChecker {
 public:
  TChunkCheck Check(std::string_view bytes, bool last) const override;
};

}  // namespace cli
