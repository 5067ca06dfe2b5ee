// Scans over bytes that the blank-line walk needs, 32 bytes at a time with
// AVX2 where the processor has it, 16 at a time with SSE2 otherwise.
#pragma once

#include <cstddef>

namespace cli {

// Index of the first byte above 0x20 (unsigned) in [p, p + n), or n.
std::size_t FindAboveSpace(const char* p, std::size_t n);

// Index of the first CR or LF in [p, p + n), or n.
std::size_t FindLineBreak(const char* p, std::size_t n);

// Lines ended in [p, p + n): LFs plus CRs, less CRs followed by an LF.
std::size_t CountLineBreaks(const char* p, std::size_t n);

// Whether [p, p + n) holds a space or a tab.
bool HasSpaceOrTab(const char* p, std::size_t n);

}  // namespace cli
