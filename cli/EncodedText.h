// Running an edit on a file's bytes: decode, edit, encode back in the same
// encoding, byte-order mark included.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Encoding.h"
#include "TextEdit.h"
#include "TextPieces.h"

namespace cli {

// The bytes do not form text in their encoding; offset counts from the
// file's first byte.
struct TDecodeError : std::runtime_error {
  TDecodeError(const std::string& what, std::size_t offset)
      : std::runtime_error(what + " at byte offset " + std::to_string(offset)), offset(offset) {}
  std::size_t offset;
};

// The edited bytes, to sink; nothing reaches sink before the whole input is
// known to decode. UTF-8 is edited as bytes (in pieces where the edit allows),
// UTF-16 as code units, other encodings through UTF-8 after checking that
// the text converts back to the very same bytes. Throws TDecodeError.
void EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit,
               const TByteSink& sink);
std::string EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit);

}  // namespace cli
