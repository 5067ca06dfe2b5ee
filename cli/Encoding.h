// Which encoding a file's bytes are in, and how long its byte-order mark is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

enum class TEncodingKind { Utf8, Utf16LE, Utf16BE, Iconv };

// Invariant: iconvName is non-empty exactly when kind is Iconv.
struct TEncoding {
  TEncodingKind kind = TEncodingKind::Utf8;
  std::string iconvName;
};

// The encoding named by --encoding: UTF-8 and UTF-16, UTF-16LE, UTF-16BE (any
// spelling) take the tool's own paths, every other name must be known to iconv.
std::optional<TEncoding> EncodingByName(std::string_view name);

// Invariant: bomSize is 0 or the length of encoding's byte-order mark, and
// the input starts with that mark.
struct TDetectedEncoding {
  TEncoding encoding;
  std::size_t bomSize = 0;
};

// The requested encoding, or else the one a byte-order mark shows (UTF-8,
// UTF-16LE, UTF-16BE), or else UTF-8. For UTF-16 a byte-order mark decides
// the byte order.
TDetectedEncoding DetectEncoding(std::string_view bytes, const std::optional<TEncoding>& requested);

// How messages name the encoding.
std::string EncodingName(const TEncoding& encoding);

}  // namespace cli
