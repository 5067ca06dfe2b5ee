#include "encoding/StandIns.h"

#include <stdexcept>


namespace cli {
namespace {

constexpr char16_t kFullWidthSpace = u'\u3000';
constexpr char16_t kHighByteBase = u'\uE000';

}  // namespace

std::u16string ToStandIns(std::string_view bytes, std::string_view fullWidthSpace) {
  std::u16string units;
  units.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes.substr(i).starts_with(fullWidthSpace)) {
      units += kFullWidthSpace;
      i += fullWidthSpace.size();
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[i++]);
    units += static_cast<char16_t>(byte < 0x80 ? byte : kHighByteBase + byte);
  }
  return units;
}

std::string FromStandIns(std::u16string_view units, std::string_view fullWidthSpace) {
  std::string bytes;
  bytes.reserve(units.size());
  for (char16_t u : units) {
    if (u == kFullWidthSpace) {
      bytes += fullWidthSpace;
    } else if (u < 0x80 || (u >= kHighByteBase + 0x80 && u <= kHighByteBase + 0xFF)) {
      bytes += static_cast<char>(u < 0x80 ? u : u - kHighByteBase);
    } else {
      throw std::logic_error("the edit gave a character that stands for no byte");
    }
  }
  return bytes;
}

}  // namespace cli
