// Which encoding a file's bytes are in, and how long its byte-order mark is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Utf8, Cp932 and EucJp are edited as bytes, Utf16LE/BE as code units,
// Iconv through UTF-8.
enum class TEncodingKind { Utf8, Utf16LE, Utf16BE, Cp932, EucJp, Iconv };

// Invariant: iconvName is non-empty exactly when kind is Iconv.
struct TEncoding {
  TEncodingKind kind = TEncodingKind::Utf8;
  std::string iconvName;
};

// The encoding named by --encoding: UTF-8 and UTF-16, UTF-16LE, UTF-16BE (any
// spelling) take the tool's own paths, cp932 (Shift_JIS, Windows-31J) and
// EUC-JP are edited as bytes, every other name must be known to iconv.
std::optional<TEncoding> EncodingByName(std::string_view name);

// Invariant: bomSize is 0 or the length of encoding's byte-order mark, and
// the input starts with that mark.
struct TDetectedEncoding {
  TEncoding encoding;
  std::size_t bomSize = 0;
  bool byContent = false;  // cp932 or EUC-JP, found from the bytes themselves
  bool checked = false;    // the bytes after the mark are known to be well formed
  bool guessed = false;    // well formed in cp932 and EUC-JP, and the detector named neither
};

// The requested encoding (for UTF-16 and UTF-32 a byte-order mark decides
// the byte order), or the one a byte-order mark shows, UTF-32 before
// UTF-16. Nothing when only the text can tell (ContentDetection.h), so that
// the start of a stream or file is enough.
std::optional<TDetectedEncoding> EncodingByRequestOrMark(std::string_view bytes,
                                                         const std::optional<TEncoding>& requested);

// How messages name the encoding.
std::string EncodingName(const TEncoding& encoding);

// For a name EncodingByName refuses although the system has the encoding
// (Iconv.cpp, IconvWindows.cpp), why the tool will not use it ("is refused
// on ...: ..."); empty for a name that is simply unknown.
std::string WhyRefused(const std::string& name);

// The encodings --encoding takes besides UTF-8, UTF-16, cp932 and EUC-JP,
// in the help's words.
std::string_view OtherEncodingsInWords();

}  // namespace cli
