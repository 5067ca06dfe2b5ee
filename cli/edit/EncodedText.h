// A text's bytes in its encoding, as the edits need them: checked to be
// well formed (with the tool's words for a fault), decoded through iconv
// and encoded back, and the full-width space of those edited as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/DecodeError.h"
#include "encoding/Encoding.h"

namespace cli {

// Throws TDecodeError at the first fault of body read as kind (UTF-8,
// cp932, EUC-JP, UTF-16LE or UTF-16BE); base: where body starts in the
// input. Texts of 4 MiB and more are checked on several threads.
void CheckWellFormed(std::string_view body, std::size_t base, TEncodingKind kind);

// The error for a fault of a cp932 or EUC-JP check at offset: rest holds
// the bytes from there (up to three), toEnd how many the text has from there.
TDecodeError JapaneseDecodeError(TEncodingKind kind, std::string_view rest, std::uint64_t toEnd, std::uint64_t offset);

// body in the iconv encoding name as UTF-8. Throws TDecodeError where it
// does not decode, or does not encode back to the very same bytes (lines
// the edit leaves alone would be rewritten).
std::string DecodeThroughIconv(std::string_view body, std::size_t base, const std::string& name);
std::string EncodeThroughIconv(std::string_view utf8, const std::string& name);

// U+3000 in an encoding edited as bytes (UTF-8, cp932, EUC-JP).
std::string_view FullWidthSpaceOf(TEncodingKind kind);

}  // namespace cli
