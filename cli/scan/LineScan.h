// The vector searches over a text's bytes that the blank-line walks and
// --lines need: line breaks and bytes above 0x20, and the line ends' count
// (the walk's own masks are in BlockMasks.h). Each runs 32
// bytes at a time with AVX2 where the processor has it, 16 at a time with
// SSE2 otherwise, or a byte at a time; all three give the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

enum class TVectorWidth { Scalar, Sse2, Avx2 };

// The width the searches use: the widest the processor has, unless lowered.
TVectorWidth VectorWidth();
// Lowers the width to `width` at most, never above what the processor has
// (for the tests, which run every path); returns the width now in use. Call
// it while no search runs.
TVectorWidth UseVectorWidth(TVectorWidth width);

// Index of the first byte above 0x20 (unsigned) in [p, p + n), or n.
std::size_t FindAboveSpace(const char* p, std::size_t n);

// Index of the first CR or LF in [p, p + n), or n.
std::size_t FindLineBreak(const char* p, std::size_t n);

// Line ends in [p, p + n): every LF, and every CR that no LF follows inside
// the span (a CR as its last unit counts).
std::size_t CountLineEnds(const char* p, std::size_t n);
std::size_t CountLineEnds(const char16_t* p, std::size_t n);

// Where counting `lines` line ends through text got to.
struct TLineEndsPassed {
  std::size_t lastEnd = 0;  // just after the last line end counted (0: none)
  std::size_t decided = 0;  // units whose line ends are all counted: text.size(),
                            // less a final CR that an LF may still follow
};
// Counts line ends in text, lowering `lines` by each, and stops at the end
// that brings it to 0. A final CR counts only when atEnd.
TLineEndsPassed PassLineEnds(std::string_view text, std::int64_t& lines, bool atEnd);
TLineEndsPassed PassLineEnds(std::u16string_view text, std::int64_t& lines, bool atEnd);

}  // namespace cli
