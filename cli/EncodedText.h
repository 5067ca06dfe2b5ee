// Running an edit on a file's bytes: decode, edit, encode back in the same
// encoding, byte-order mark included.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Encoding.h"
#include "TextEdit.h"

namespace cli {

// The bytes do not form text in their encoding; offset counts from the
// file's first byte.
struct TDecodeError : std::runtime_error {
  TDecodeError(const std::string& what, std::size_t offset)
      : std::runtime_error(what + " at byte offset " + std::to_string(offset)), offset(offset) {}
  std::size_t offset;
};

// The edited bytes. UTF-8 is edited as bytes, UTF-16 as code units, other
// encodings through UTF-8 after checking that the text converts back to the
// very same bytes. Throws TDecodeError.
std::string EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit);

}  // namespace cli
