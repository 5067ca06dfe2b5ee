// Strict UTF-8 and UTF-16 validation, and UTF-8 read into UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

inline constexpr std::size_t kAllValid = std::string_view::npos;

// Offset of the first byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates, code points above U+10FFFF and truncated
// sequences included), or kAllValid. Valid text is told by a vector check.
std::size_t FindInvalidUtf8(std::string_view bytes);
// Whether the vector check is at hand (loading it): simdjson's validator.
// Without it the byte-wise check serves alone, right but several times
// slower.
bool VectorUtf8CheckLoaded();
// The same, one sequence at a time: the reference for the vector check,
// and what finds the fault's offset.
std::size_t FindInvalidUtf8ByteWise(std::string_view bytes);

// Index of the first unpaired surrogate, or kAllValid.
std::size_t FindUnpairedSurrogate(std::u16string_view text);

// Takes text that has been validated.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace cli
