/*
 * Follows lines byte by byte across calls to Take, which may split a line or a CR LF between them.
 * For the current line it keeps whether it held only spaces, tabs and A1 A1 pairs and whether it
 * held one such pair. A qualifying line within first to last that ends in CR LF is reported.
 */
#include "edit/ReadingDifference.h"

#include <string>

#include "BlankLineEngine.h"
#include "scan/LineScan.h"

namespace cli {

TReadingDifference::TReadingDifference(const TOperation& op, std::uint64_t first, std::uint64_t last)
    : matters_(op.code == opEmptyWhitespaceLines), first_(first), last_(last) {}

void TReadingDifference::NextLine(std::uint64_t start) {
  ++line_;
  lineStart_ = start;
  white_ = true;
  halfPair_ = pair_ = false;
}

std::uint64_t TReadingDifference::Take(std::string_view bytes) {
  const std::uint64_t base = taken_;
  taken_ += bytes.size();
  // Without empty-whitespace only the count advances.
  if (!matters_) return 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (afterCr_) {
      afterCr_ = false;
      const bool crLf = b == '\n';
      // A CR that ends one call is settled by the first byte of the next.
      if (crLf && white_ && pair_ && line_ >= first_ && line_ <= last_) return line_;
      NextLine(base + i + (crLf ? 1 : 0));
      if (crLf) continue;
    }
    if (b == '\r') {
      // A CR straight after a lone A1 leaves the line not white.
      white_ = white_ && !halfPair_;
      afterCr_ = true;
    } else if (b == '\n') {
      NextLine(base + i + 1);
    } else if (!white_) {
      // The rest of a line that is not white space: to its break at once.
      i += FindLineBreak(bytes.data() + i + 1, bytes.size() - i - 1);
    } else if (halfPair_) {
      halfPair_ = false;
      pair_ = pair_ || b == 0xA1;
      white_ = b == 0xA1;
    } else if (b == 0xA1) {
      halfPair_ = true;
    } else {
      white_ = b == ' ' || b == '\t';
    }
  }
  return 0;
}

std::string ReadingDifferenceMessage(std::uint64_t line) {
  return "cannot tell cp932 from EUC-JP, and empty-whitespace would edit line " + std::to_string(line) +
         " differently in each (A1 A1 is a full-width space in EUC-JP, two half-width katakana in cp932); "
         "give --encoding cp932 or --encoding EUC-JP";
}

}  // namespace cli
