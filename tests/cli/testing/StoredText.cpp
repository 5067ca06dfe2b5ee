/*
 * Turns UTF-16 units into the bytes a file would hold, in either byte order, and turns UTF-16 into
 * UTF-8 by joining each surrogate pair into one code point and writing it as one to four bytes.
 */
#include "StoredText.h"

namespace clitest {

std::string StoredUtf16(std::u16string_view units, bool bigEndian) {
  std::string bytes;
  bytes.reserve(2 * units.size());
  for (char16_t u : units) {
    // Each unit splits into its high and low byte: 0x1234 is stored as 12 34 big-endian and as 34
    // 12 little-endian.
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size()) {
      // A high surrogate joins whatever unit follows it, so the input must be well-formed: D83D
      // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is then written as four bytes.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace clitest
