#include "ByteChecker.h"

#include <cstring>

namespace cli {
namespace {

// How many bytes at the end start a sequence that needs more bytes than are
// there; 0 when the end is a sequence boundary (or a fault the full check finds).
std::size_t UnfinishedTail(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t k = 1; k <= 3 && k <= n; ++k) {
    const auto b = static_cast<unsigned char>(bytes[n - k]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > k ? k : 0;
  }
  return 0;
}

}  // namespace

TChunkCheck TUtf8Checker::Check(std::string_view bytes, bool last) const {
  const std::size_t tail = last ? 0 : UnfinishedTail(bytes);
  const std::string_view whole = bytes.substr(0, bytes.size() - tail);
  const std::size_t bad = FindInvalidUtf8(whole);
  if (bad != kAllValid) return {bad, 0, "invalid UTF-8"};
  if (refuseNul_ && !whole.empty()) {
    if (const void* nul = std::memchr(whole.data(), 0, whole.size())) {
      return {static_cast<std::size_t>(static_cast<const char*>(nul) - whole.data()), 0,
              "NUL byte (UTF-16 or UTF-32 without a byte-order mark? give --encoding)"};
    }
  }
  return {kAllValid, tail, ""};
}

TChunkCheck TUtf8Boundaries::Check(std::string_view bytes, bool last) const {
  return {kAllValid, last ? 0 : UnfinishedTail(bytes), ""};
}

}  // namespace cli
