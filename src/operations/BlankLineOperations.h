// The six blank-line operations of the plug-in by their code, on UTF-16
// texts: each takes the whole text and returns the whole new text.
#pragma once

#include <cstdint>

#include "BlankLineEngine.h"
#include "BlankRun.h"
#include "StringUnitLight.h"

// Runs the operation with the given code (1 to 6); any other code gives the
// empty text.
WideString ApplyOperation(WideView text, std::uint8_t code);
