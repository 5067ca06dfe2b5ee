// Where reading a text as cp932 or as EUC-JP would change what an operation
// does. Bytes well formed in both read alike under every operation but
// empty-whitespace: line breaks, blank lines and the CR LFs added are ASCII,
// and neither encoding uses 0A or 0D inside a character. empty-whitespace
// also reads the full-width space, which is A1 A1 in EUC-JP and two
// half-width katakana in cp932 (whose own, 81 40, is never EUC-JP): a line
// of spaces, tabs and A1 A1 pairs, at least one, that ends in CR LF is
// emptied in EUC-JP and kept in cp932.
#pragma once

#include <cstdint>
#include <string>
#include <string>
#include <string_view>

#include "edit/Operation.h"

namespace cli {

// Invariant: line_ is the number of the line the next byte belongs to; the
// flags tell what that line held so far.
class TReadingDifference {
 public:
  // op on lines first to last (1-based; the whole text by default).
  explicit TReadingDifference(const TOperation& op, std::uint64_t first = 1,
                              std::uint64_t last = static_cast<std::uint64_t>(-1));

  // Whether the readings can differ at all under op.
  bool Matters() const { return matters_; }
  // Takes the next bytes of the text. Returns the number of the first line
  // the two readings edit differently, when these bytes end it; else 0.
  std::uint64_t Take(std::string_view bytes);
  // The offset of that line's start, counted over all bytes taken.
  std::uint64_t LineStart() const { return lineStart_; }

 private:
  void NextLine(std::uint64_t start);

  bool matters_;
  std::uint64_t first_;
  std::uint64_t last_;
  std::uint64_t taken_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t lineStart_ = 0;
  bool white_ = true;       // spaces, tabs and A1 A1 pairs so far
  bool halfPair_ = false;   // the last byte was the first A1 of a pair
  bool pair_ = false;       // the line holds an A1 A1 pair
  bool afterCr_ = false;    // the line ended in CR; an LF may follow
};

// The message for a text that cannot be edited without knowing which of the
// two it is.
std::string ReadingDifferenceMessage(std::uint64_t line);

}  // namespace cli
