// Well-formedness of cp932, EUC-JP and UTF-8 bytes: a whole text, or a
// stream checked chunk by chunk with the bytes of a character cut by a
// chunk's end carried into the next chunk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Utf.h"

namespace cli {

// What checking one chunk found. Invariant: error is kAllValid or
// unfinished is 0; unfinished is below 4.
struct TChunkCheck {
  std::size_t error = kAllValid;  // offset of the first byte that starts no well-formed character
  std::size_t unfinished = 0;     // bytes at the end that start a character the next chunk must finish
};

using TChunkChecker = TChunkCheck (*)(std::string_view chunk);

// cp932: single bytes 00-7F and A1-DF; lead 81-9F or E0-FC, then trail
// 40-7E or 80-FC (NEC, IBM and user-defined characters included).
TChunkCheck CheckCp932Chunk(std::string_view chunk);
// EUC-JP: single bytes 00-7F; 8E then A1-DF; 8F then two of A1-FE; two of
// A1-FE.
TChunkCheck CheckEucJpChunk(std::string_view chunk);
// UTF-8, as FindInvalidUtf8 takes it.
TChunkCheck CheckUtf8Chunk(std::string_view chunk);

// The whole text: offset of the first byte that starts no well-formed
// character (one cut off by the end included), or kAllValid.
std::size_t FindInvalid(std::string_view bytes, TChunkChecker check);
// The same, on up to `threads` stretches at once, each starting after an LF
// (in all three encodings never part of another character).
std::size_t FindInvalid(std::string_view bytes, TChunkChecker check, unsigned threads);

// Checks a stream as it comes. Invariant: carry_ holds the start of one
// unfinished character, offset_ is the stream offset of the next byte fed.
class TStreamCheck {
 public:
  explicit TStreamCheck(TChunkChecker check) : check_(check) {}
  // Stream offset of the first ill-formed byte in what was fed so far, or
  // kAllValid. Feed nothing more after an error.
  std::size_t Feed(std::string_view chunk);
  // At the end of the stream: the offset of a character it cut off, or kAllValid.
  std::size_t Finish() const { return carry_.empty() ? kAllValid : offset_ - carry_.size(); }

 private:
  TChunkChecker check_;
  std::string carry_;
  std::size_t offset_ = 0;
};

}  // namespace cli
