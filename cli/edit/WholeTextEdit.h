// The operation on a whole text, by either of the tool's two engines:
// ApplyBackwards walks from the last line up (the plug-in's engine, the
// tests' reference), ApplyForwards walks forward over bytes with the vector
// searches and needs no more than the current run of blank lines.
#pragma once

#include <string>
#include <string_view>

#include "edit/CodeUnits.h"
#include "edit/Operation.h"

namespace cli {

std::u16string ApplyBackwards(const TOperation& op, std::u16string_view utf16);

// Appends the result to out. bytes: UTF-8, or bytes of an encoding that
// writes U+0000 to U+0020 as those single bytes, never uses such a byte
// inside another character, and writes U+3000 as fullWidthSpace (cp932:
// 81 40, EUC-JP: A1 A1).
void ApplyForwards(const TOperation& op, std::string_view bytes, std::string_view fullWidthSpace, std::string& out);

}  // namespace cli
