// Vector scans for line breaks in UTF-8 bytes, for `--lines`: counting line
// ends to find a line by its number, and finding the next line break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

// Line ends in [0, 16 * steps) of p: every LF, and every CR that no LF
// follows; p[16 * steps] is read (the byte after the span must be there).
std::int64_t CountLineEnds(const char* p, std::size_t steps);

// Offset of the first CR, LF or NUL in text, or text.size().
std::size_t FindBreakOrNul(std::string_view text);

// Where counting `lines` line ends through text got to.
struct TLineEndsPassed {
  std::size_t lastEnd = 0;  // just after the last line end counted (0: none)
  std::size_t decided = 0;  // bytes whose line ends are all counted: text.size(),
                            // less a final CR that an LF may still follow
};
// Counts line ends in text, lowering `lines` by each, and stops at the end
// that brings it to 0. A final CR counts only when atEnd.
TLineEndsPassed PassLineEnds(std::string_view text, std::int64_t& lines, bool atEnd);

}  // namespace cli
