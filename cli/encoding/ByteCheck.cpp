#include "encoding/ByteCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "support/Threads.h"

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

#ifdef __SSE2__
// 64 bytes as bit masks, bit k for byte k, from SSE2 compares.
class TBlock {
 public:
  explicit TBlock(const unsigned char* p)
      : a_(Load(p)), b_(Load(p + 16)), c_(Load(p + 32)), d_(Load(p + 48)) {}
  // Bytes from lo to hi.
  std::uint64_t InRange(unsigned char lo, unsigned char hi) const {
    const __m128i low = _mm_set1_epi8(static_cast<char>(lo));
    const __m128i width = _mm_set1_epi8(static_cast<char>(hi - lo));
    const auto in = [&](__m128i v) {
      return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, low), width), _mm_setzero_si128());
    };
    return Mask(in(a_), in(b_), in(c_), in(d_));
  }
  std::uint64_t Equal(unsigned char byte) const {
    const __m128i value = _mm_set1_epi8(static_cast<char>(byte));
    return Mask(_mm_cmpeq_epi8(a_, value), _mm_cmpeq_epi8(b_, value), _mm_cmpeq_epi8(c_, value),
                _mm_cmpeq_epi8(d_, value));
  }
  std::uint64_t Ascii() const { return ~Mask(a_, b_, c_, d_); }
  bool AllAscii() const { return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a_, b_), _mm_or_si128(c_, d_))) == 0; }

 private:
  static __m128i Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  // The top bits of 64 bytes.
  static std::uint64_t Mask(__m128i a, __m128i b, __m128i c, __m128i d) {
    const auto bits = [](__m128i v) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))); };
    return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
  }

  __m128i a_, b_, c_, d_;
};

// The two-byte characters of a block: a lead takes the byte after it,
// whatever it is, so in a run of bytes that may lead every other one does,
// from the run's first (one subtraction finds the parities of all runs, as
// JSON parsers pair backslashes). trailFirst: byte 0 is the trail of the last
// block's last byte; on return, whether the next block's byte 0 is.
struct TPairs {
  std::uint64_t leads;
  std::uint64_t trails;
};

TPairs PairUp(std::uint64_t mayLead, bool& trailFirst) {
  constexpr std::uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAull;
  const std::uint64_t carry = trailFirst ? 1 : 0;
  const std::uint64_t starts = mayLead & ~carry;
  const std::uint64_t code = (((starts << 1) | kOddBits) - starts) ^ kOddBits;
  const TPairs pairs{code & mayLead, code ^ (mayLead | carry)};
  trailFirst = (pairs.leads >> 63) != 0;
  return pairs;
}

// cp932: a lead (81-9F, E0-FC) takes a trail (40-7E, 80-FC); any other
// byte must stand alone (00-7F, A1-DF).
std::uint64_t Cp932BlockFaults(const TBlock& block, bool& trailFirst) {
  const std::uint64_t mayLead = block.InRange(0x81, 0x9F) | block.InRange(0xE0, 0xFC);
  const std::uint64_t alone = block.Ascii() | block.InRange(0xA1, 0xDF);
  const std::uint64_t trail = block.InRange(0x40, 0x7E) | block.InRange(0x80, 0xFC);
  const TPairs pairs = PairUp(mayLead, trailFirst);
  return (pairs.trails & ~trail) | (~pairs.trails & ~pairs.leads & ~alone);
}

// EUC-JP: A1-FE takes A1-FE, 8E takes A1-DF; any other byte must be 00-7F.
// Left to the byte loop: a block with 8F (three bytes) or ending in 8E.
std::uint64_t EucJpBlockFaults(const TBlock& block, bool& trailFirst) {
  const std::uint64_t kana = block.Equal(0x8E);
  const std::uint64_t wide = block.InRange(0xA1, 0xFE);
  const TPairs pairs = PairUp(wide | kana, trailFirst);
  const std::uint64_t kanaLeads = pairs.leads & kana;
  return block.Equal(0x8F) | (kanaLeads >> 63) | (pairs.trails & ~wide) |
         ((kanaLeads << 1) & ~block.InRange(0xA1, 0xDF)) | (~pairs.trails & ~pairs.leads & ~block.Ascii());
}

constexpr auto kCp932Blocks = Cp932BlockFaults;
constexpr auto kEucJpBlocks = EucJpBlockFaults;
#else
constexpr std::nullptr_t kCp932Blocks = nullptr;  // no vector check: the byte loops alone
constexpr std::nullptr_t kEucJpBlocks = nullptr;
#endif

// Where the byte loop goes on from i, a character start: past the whole
// blocks of 64 bytes from i that blockFaults finds well formed, at a
// character start. `until` becomes the end of the first block not passed,
// which the byte loop takes before blocks are tried again.
template <class BlockFaults>
std::size_t PassBlocks(const unsigned char* p, std::size_t i, std::size_t n, std::size_t& until,
                       [[maybe_unused]] BlockFaults blockFaults) {
#ifdef __SSE2__
  bool trailFirst = false;
  for (; i + 64 <= n; i += 64) {
    const TBlock block(p + i);
    if (!trailFirst && block.AllAscii()) continue;  // the common case in most texts
    bool next = trailFirst;
    if (blockFaults(block, next) != 0) break;
    trailFirst = next;
  }
  until = i + 64;
  return trailFirst ? i - 1 : i;  // a lead that ends the last block passed
#else
  until = n;
  return i;
#endif
}

// With blocks, whole blocks of 64 bytes go through the vector check first.
template <bool kBlocks>
TChunkCheck Cp932Chunk(std::string_view chunk) {
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  const std::size_t n = chunk.size();
  std::size_t until = kBlocks ? 0 : n;
  for (std::size_t i = 0; i < n;) {
    if (i >= until && (i = PassBlocks(p, i, n, until, kCp932Blocks)) == n) break;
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

template <bool kBlocks>
TChunkCheck EucJpChunk(std::string_view chunk) {
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  const std::size_t n = chunk.size();
  std::size_t until = kBlocks ? 0 : n;
  for (std::size_t i = 0; i < n;) {
    if (i >= until && (i = PassBlocks(p, i, n, until, kEucJpBlocks)) == n) break;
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
  return Finished(Cp932Chunk<true>(bytes), bytes.size(), last);
}

TChunkCheck TEucJpChecker::Check(std::string_view bytes, bool last) const {
  return Finished(EucJpChunk<true>(bytes), bytes.size(), last);
}

TChunkCheck CheckCp932ByteWise(std::string_view bytes, bool last) {
  return Finished(Cp932Chunk<false>(bytes), bytes.size(), last);
}

TChunkCheck CheckEucJpByteWise(std::string_view bytes, bool last) {
  return Finished(EucJpChunk<false>(bytes), bytes.size(), last);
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

TChunkCheck TUtf16Checker::Check(std::string_view bytes, bool last) const {
  const std::size_t odd = bytes.size() % 2;
  if (last && odd != 0) return {bytes.size() - 1, 0, "truncated UTF-16 code unit"};
  const char* p = bytes.data();
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = FindSurrogate16(p, units, order_); i < units;) {
    if (Utf16Unit(p, i, order_) < 0xDC00) {  // a high surrogate
      if (i + 1 == units && !last) return {kAllValid, 2 + odd, ""};
      if (i + 1 < units && (Utf16Unit(p, i + 1, order_) & 0xFC00) == 0xDC00) {
        i += 2;
        i += FindSurrogate16(p + 2 * i, units - i, order_);
        continue;
      }
    }
    return {2 * i, 0, "unpaired UTF-16 surrogate"};
  }
  return {kAllValid, odd, ""};
}

std::size_t FindInvalid(std::string_view bytes, const TByteChecker& checker) {
  return checker.Check(bytes, true).bad;
}

std::vector<std::size_t> StretchStarts(std::string_view bytes, unsigned threads) {
  std::vector<std::size_t> starts{0};
  for (unsigned i = 1; i < threads; ++i) {
    const std::size_t from = std::max(starts.back(), bytes.size() / threads * i);
    const std::size_t lf = bytes.find('\n', from);
    if (lf == std::string_view::npos) break;
    starts.push_back(lf + 1);
  }
  starts.push_back(bytes.size());
  return starts;
}

unsigned CheckThreads(std::size_t size) {
  constexpr std::size_t kThreadedCheck = std::size_t{1} << 22;
  return size >= kThreadedCheck ? WorkerThreads() : 1;
}

std::size_t FindInvalid(std::string_view bytes, const TByteChecker& checker, unsigned threads) {
  const auto faults = CheckStretches<std::size_t>(
      bytes, threads, [&checker](std::string_view stretch) { return FindInvalid(stretch, checker); });
  for (const auto& [start, fault] : faults) {
    if (fault != kAllValid) return start + fault;
  }
  return kAllValid;
}

}  // namespace cli
