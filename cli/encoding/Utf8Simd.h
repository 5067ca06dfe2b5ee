// Checking UTF-8 32 bytes at a time with AVX2 (x86-64 processors that have
// it): the lookup-table method, which classifies each byte pair by the high
// nibbles of both bytes and the low nibble of the first.
#pragma once

#include <string_view>

namespace cli {

bool Utf8SimdAvailable();
// Whether bytes are well-formed UTF-8; only call when Utf8SimdAvailable().
bool IsValidUtf8Simd(std::string_view bytes);

}  // namespace cli
