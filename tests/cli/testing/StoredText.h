// Texts as the tests write them: UTF-16 units as a file stores them, and
// UTF-8 made from UTF-16 (the tool itself never needs that direction).
#pragma once

#include <string>
#include <string_view>

namespace clitest {

// The units' bytes, big-endian or little-endian, without a mark.
std::string StoredUtf16(std::u16string_view units, bool bigEndian);

// UTF-8 of well-formed UTF-16 (surrogates in pairs).
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace clitest
