// Telling a text's encoding from its bytes, when it has no byte-order mark
// and none was named.
#pragma once

#include <string_view>

#include "encoding/Encoding.h"

namespace cli {

class TUchardet;

// The requested encoding or the one a byte-order mark shows
// (EncodingByRequestOrMark); else DetectByContent.
TDetectedEncoding DetectEncoding(std::string_view bytes, const std::optional<TEncoding>& requested);

// UTF-8 when the bytes are; else cp932 or EUC-JP when they are well formed
// in just one, PickJapanese with Uchardet() when they are in both.
// Throws TDecodeError for NUL bytes (UTF-16 or UTF-32 without a mark, most
// likely: the message names which) and for bytes that are none of the three.
TDetectedEncoding DetectByContent(std::string_view bytes);

// Cp932 or EucJp for bytes well formed in both: uchardet's answer when it
// names one of them, else JapaneseByText. Either looks at the first MiB
// only. Throws std::runtime_error when uchardet cannot be loaded.
TEncodingKind PickJapanese(std::string_view bytes, const TUchardet& uchardet);

// The encoding that NUL bytes in a text suggest ("UTF-16LE", "UTF-32BE",
// ...), or nothing when their places show no pattern.
std::string_view GuessWideEncoding(std::string_view bytes);

}  // namespace cli
