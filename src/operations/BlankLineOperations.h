// The six blank-line operations of the plug-in and their dispatcher, on
// UTF-16 texts. Each takes the whole text and returns the whole new text.
#pragma once

#include <cstdint>

#include "BlankLineEngine.h"
#include "BlankRun.h"
#include "StringUnitLight.h"

// Trim(line), terminator included, is empty.
bool IsBlankLine(WideView line);

WideString DeleteBlankLines(WideView text);
WideString CollapseBlankRuns(WideView text);
WideString ShrinkBlankRuns(WideView text);
WideString DoubleBlankRuns(WideView text);
WideString GrowBlankRuns(WideView text);
WideString EmptyWhitespaceLines(WideView text);

// Runs the operation with the given code (1 to 6); any other code gives the
// empty text.
WideString ApplyOperation(WideView text, std::uint8_t code);
