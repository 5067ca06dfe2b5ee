#include "ByteCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace cli {
namespace {

bool InRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// Skips eight bytes at a time while they are all ASCII, the common case.
std::size_t SkipAscii(const unsigned char* p, std::size_t i, std::size_t n) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  for (std::uint64_t word; i + 8 <= n; i += 8) {
    std::memcpy(&word, p + i, 8);
    if (word & kHighBits) break;
  }
  return i;
}

// Length of the character a cp932 byte starts, 0 for a byte that starts none.
std::size_t Cp932Length(unsigned char b) {
  if (b < 0x80 || InRange(b, 0xA1, 0xDF)) return 1;
  if (InRange(b, 0x81, 0x9F) || InRange(b, 0xE0, 0xFC)) return 2;
  return 0;
}

bool IsCp932Trail(unsigned char b) { return InRange(b, 0x40, 0x7E) || InRange(b, 0x80, 0xFC); }

std::size_t EucJpLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b == 0x8F) return 3;
  if (b == 0x8E || InRange(b, 0xA1, 0xFE)) return 2;
  return 0;
}

// Whether b may be byte `index` (1 or 2) of the EUC-JP character led by lead.
bool IsEucJpTrail(unsigned char lead, std::size_t index, unsigned char b) {
  if (lead == 0x8E) return InRange(b, 0xA1, 0xDF);
  return InRange(b, 0xA1, 0xFE) && index < 3;
}

// One loop for both Japanese encodings: length(lead) bytes, each after the
// first passing trail(lead, index, byte).
template <class Length, class Trail>
TChunkCheck CheckChunk(std::string_view chunk, Length length, Trail trail) {
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  const std::size_t n = chunk.size();
  std::size_t i = 0;
  while (i < n) {
    i = SkipAscii(p, i, n);
    if (i == n) break;
    const std::size_t len = length(p[i]);
    if (len == 0) return {i, 0};
    const std::size_t have = std::min(len, n - i);
    for (std::size_t k = 1; k < have; ++k) {
      if (!trail(p[i], k, p[i + k])) return {i, 0};
    }
    if (have < len) return {kAllValid, have};
    i += len;
  }
  return {};
}

// Length of the sequence a UTF-8 lead byte starts, 0 for a byte that starts none.
std::size_t Utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  if (InRange(b, 0xC2, 0xDF)) return 2;
  if (InRange(b, 0xE0, 0xEF)) return 3;
  if (InRange(b, 0xF0, 0xF4)) return 4;
  return 0;
}

// Whether b may be byte `index` of the UTF-8 sequence led by lead.
bool IsUtf8Trail(unsigned char lead, std::size_t index, unsigned char b) {
  if (index == 1) {
    switch (lead) {
      case 0xE0: return InRange(b, 0xA0, 0xBF);
      case 0xED: return InRange(b, 0x80, 0x9F);
      case 0xF0: return InRange(b, 0x90, 0xBF);
      case 0xF4: return InRange(b, 0x80, 0x8F);
      default: break;
    }
  }
  return InRange(b, 0x80, 0xBF);
}

// Bytes that start a UTF-8 sequence and stop before its end.
bool IsUnfinishedUtf8(std::string_view tail) {
  const auto* p = reinterpret_cast<const unsigned char*>(tail.data());
  const std::size_t len = Utf8Length(p[0]);
  if (len <= tail.size()) return false;
  for (std::size_t k = 1; k < tail.size(); ++k) {
    if (!IsUtf8Trail(p[0], k, p[k])) return false;
  }
  return true;
}

}  // namespace

TChunkCheck CheckCp932Chunk(std::string_view chunk) {
  return CheckChunk(chunk, Cp932Length, [](unsigned char, std::size_t, unsigned char b) { return IsCp932Trail(b); });
}

TChunkCheck CheckEucJpChunk(std::string_view chunk) { return CheckChunk(chunk, EucJpLength, IsEucJpTrail); }

TChunkCheck CheckUtf8Chunk(std::string_view chunk) {
  const std::size_t bad = FindInvalidUtf8(chunk);
  if (bad == kAllValid) return {};
  if (IsUnfinishedUtf8(chunk.substr(bad))) return {kAllValid, chunk.size() - bad};
  return {bad, 0};
}

std::size_t FindInvalid(std::string_view bytes, TChunkChecker check) {
  const TChunkCheck found = check(bytes);
  return found.unfinished == 0 ? found.error : bytes.size() - found.unfinished;
}

std::size_t TStreamCheck::Feed(std::string_view chunk) {
  if (!carry_.empty()) {
    // The carried character and the few bytes that may finish it.
    const std::string head = carry_ + std::string(chunk.substr(0, 3));
    const TChunkCheck found = check_(head);
    if (found.error != kAllValid) return offset_ - carry_.size() + found.error;
    // Bytes of head that form whole characters: none while the chunk (three
    // bytes at most then) was too short to finish the carried character.
    const std::size_t done = head.size() - found.unfinished;
    if (done == 0) {
      carry_ = head;
      offset_ += chunk.size();
      return kAllValid;
    }
    const std::size_t skip = done - carry_.size();
    carry_.clear();
    offset_ += skip;
    chunk.remove_prefix(skip);
  }
  const TChunkCheck found = check_(chunk);
  if (found.error != kAllValid) return offset_ + found.error;
  carry_.assign(chunk.substr(chunk.size() - found.unfinished));
  offset_ += chunk.size();
  return kAllValid;
}

}  // namespace cli
