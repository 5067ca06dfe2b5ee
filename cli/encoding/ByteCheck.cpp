#include "encoding/ByteCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/WorkerPool.h"

namespace cli {
namespace {

constexpr bool InRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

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
constexpr std::size_t Cp932Length(unsigned char b) {
  if (b < 0x80 || InRange(b, 0xA1, 0xDF)) return 1;
  if (InRange(b, 0x81, 0x9F) || InRange(b, 0xE0, 0xFC)) return 2;
  return 0;
}

constexpr bool IsCp932Trail(unsigned char b) { return InRange(b, 0x40, 0x7E) || InRange(b, 0x80, 0xFC); }

// A table per byte: one load instead of a chain of comparisons.
template <class Value, class Of>
constexpr std::array<Value, 256> Table(Of of) {
  std::array<Value, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<Value>(of(static_cast<unsigned char>(b)));
  return table;
}

constexpr auto kCp932Length = Table<std::uint8_t>(Cp932Length);
constexpr auto kCp932Trail = Table<bool>(IsCp932Trail);
// EUC-JP's two-byte characters and the bytes after 8F: A1-FE each.
constexpr auto kEucJpByte = Table<bool>([](unsigned char b) { return InRange(b, 0xA1, 0xFE); });

// What a checker says of a byte that starts no character of its encoding.
constexpr const char* kStartsNoCharacter = "byte that starts no character";

// Bytes at the end of a UTF-8 text that start a sequence needing more bytes
// than are there; 0 when the end is a sequence boundary (or a fault the full
// check finds).
std::size_t UnfinishedUtf8Tail(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t k = 1; k <= 3 && k <= n; ++k) {
    const auto b = static_cast<unsigned char>(bytes[n - k]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > k ? k : 0;
  }
  return 0;
}

// A chunk check, which reports a character cut by the chunk's end as
// unfinished, as a check of the last part: there it is a fault.
TChunkCheck Finished(TChunkCheck found, std::size_t size, bool last) {
  if (!last || found.unfinished == 0) return found;
  return {size - found.unfinished, 0, "character cut off by the end of the text"};
}

TChunkCheck Cp932Chunk(std::string_view chunk) {
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  const std::size_t n = chunk.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      i = SkipAscii(p, i + 1, n);
    } else if (kCp932Length[b] == 1) {
      ++i;
    } else if (kCp932Length[b] == 0) {
      return {i, 0, kStartsNoCharacter};
    } else if (i + 1 == n) {
      return {kAllValid, 1};
    } else if (!kCp932Trail[p[i + 1]]) {
      return {i, 0, kStartsNoCharacter};
    } else {
      i += 2;
    }
  }
  return {};
}

TChunkCheck EucJpChunk(std::string_view chunk) {
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  const std::size_t n = chunk.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      i = SkipAscii(p, i + 1, n);
      continue;
    }
    if (b != 0x8E && b != 0x8F && !kEucJpByte[b]) return {i, 0, kStartsNoCharacter};
    // Then one byte (two after 8F), each A1-FE (A1-DF after 8E).
    const std::size_t length = b == 0x8F ? 3 : 2;
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k == n) return {kAllValid, k};
      const unsigned char t = p[i + k];
      if (!kEucJpByte[t] || (b == 0x8E && t > 0xDF)) return {i, 0, kStartsNoCharacter};
    }
    i += length;
  }
  return {};
}

}  // namespace

TChunkCheck TCp932Checker::Check(std::string_view bytes, bool last) const {
  return Finished(Cp932Chunk(bytes), bytes.size(), last);
}

TChunkCheck TEucJpChecker::Check(std::string_view bytes, bool last) const {
  return Finished(EucJpChunk(bytes), bytes.size(), last);
}

TChunkCheck TUtf8Checker::Check(std::string_view bytes, bool last) const {
  const std::size_t tail = last ? 0 : UnfinishedUtf8Tail(bytes);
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
  return {kAllValid, last ? 0 : UnfinishedUtf8Tail(bytes), ""};
}

std::size_t FindInvalid(std::string_view bytes, const TByteChecker& checker) {
  return checker.Check(bytes, true).bad;
}

std::size_t FindInvalid(std::string_view bytes, const TByteChecker& checker, unsigned threads) {
  // Stretches start after an LF, which is never inside a character, so each
  // is checked as a check from the first byte would check it. The first
  // stretch is checked on this thread.
  std::vector<std::size_t> starts{0};
  for (unsigned i = 1; i < threads; ++i) {
    const std::size_t from = std::max(starts.back(), bytes.size() / threads * i);
    const std::size_t lf = bytes.find('\n', from);
    if (lf == std::string_view::npos) break;
    starts.push_back(lf + 1);
  }
  starts.push_back(bytes.size());
  auto check = [&bytes, &starts, &checker](std::size_t i) {
    const std::size_t fault = FindInvalid(bytes.substr(starts[i], starts[i + 1] - starts[i]), checker);
    return fault == kAllValid ? kAllValid : starts[i] + fault;
  };
  const std::size_t stretches = starts.size() - 1;
  TOrderedPool<std::size_t> pool(static_cast<unsigned>(stretches - 1));
  for (std::size_t i = 1; i < stretches; ++i) pool.Add([&check, i] { return check(i); });
  std::size_t first = check(0);
  while (pool.Waiting() > 0) {
    const std::size_t fault = pool.TakeOldest();
    if (first == kAllValid) first = fault;
  }
  return first;
}

}  // namespace cli
