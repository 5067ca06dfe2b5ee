// Running an edit on a file's bytes: decode, edit, encode back in the same
// encoding, byte-order mark included.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "edit/TextEdit.h"
#include "encoding/DecodeError.h"
#include "encoding/Encoding.h"

namespace cli {

// The edited bytes, to sink; nothing reaches sink before the whole input is
// known to decode. UTF-8, cp932 and EUC-JP are edited as bytes (in pieces
// where the edit allows) after checking that they are well formed, UTF-16 as
// code units, other encodings through UTF-8 after checking that the text
// converts back to the very same bytes. Throws TDecodeError.
void EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit,
               const TByteSink& sink);
std::string EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit);

}  // namespace cli
