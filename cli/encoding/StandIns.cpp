#include "encoding/StandIns.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace cli {
namespace {

constexpr char16_t kFullWidthSpace = u'\u3000';
constexpr char16_t kHighByteBase = u'\uE000';

}  // namespace

std::u16string ToStandIns(std::string_view bytes, std::string_view fullWidthSpace) {
  // Never more units than bytes: written through a pointer, then cut to
  // size. A full-width space is compared only where its first byte stands.
  std::u16string units(bytes.size(), u'\0');
  char16_t* o = units.data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  const auto lead = static_cast<unsigned char>(fullWidthSpace[0]);
  while (p < end) {
    const unsigned char byte = *p;
    if (byte == lead && static_cast<std::size_t>(end - p) >= fullWidthSpace.size() &&
        std::memcmp(p, fullWidthSpace.data(), fullWidthSpace.size()) == 0) {
      *o++ = kFullWidthSpace;
      p += fullWidthSpace.size();
      continue;
    }
    *o++ = static_cast<char16_t>(byte < 0x80 ? byte : kHighByteBase + byte);
    ++p;
  }
  units.resize(static_cast<std::size_t>(o - units.data()));
  return units;
}

std::string FromStandIns(std::u16string_view units, std::string_view fullWidthSpace) {
  // Sized at once: every unit gives one byte, a full-width space its own.
  const auto spaces = static_cast<std::size_t>(std::count(units.begin(), units.end(), kFullWidthSpace));
  std::string bytes(units.size() + spaces * (fullWidthSpace.size() - 1), '\0');
  char* o = bytes.data();
  for (char16_t u : units) {
    if (u == kFullWidthSpace) {
      o = std::copy(fullWidthSpace.begin(), fullWidthSpace.end(), o);
    } else if (u < 0x80 || (u >= kHighByteBase + 0x80 && u <= kHighByteBase + 0xFF)) {
      *o++ = static_cast<char>(u < 0x80 ? u : u - kHighByteBase);
    } else {
      throw std::logic_error("the edit gave a character that stands for no byte");
    }
  }
  return bytes;
}

}  // namespace cli
