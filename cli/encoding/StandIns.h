// UTF-16 stand-ins for cp932 or EUC-JP bytes, for edits that only work on
// UTF-16 (the plug-in's own command under --lines). Each full-width space,
// taken from the left, becomes U+3000; every other byte below 0x80 the unit
// of the same value; every byte from 0x80 the private-use unit U+E000 + byte.
// A full-width space's bytes that start inside a character (cp932 81 81 40)
// give U+3000 too, but always after that character's own non-blank unit on
// the same line. So line ends, blank lines and whitespace-only lines are
// where the decoded text has them, and FromStandIns gives back the bytes.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// fullWidthSpace: its bytes in the encoding, never empty.
std::u16string ToStandIns(std::string_view bytes, std::string_view fullWidthSpace);
// Throws std::logic_error for a unit that stands for no byte.
std::string FromStandIns(std::u16string_view units, std::string_view fullWidthSpace);

}  // namespace cli
