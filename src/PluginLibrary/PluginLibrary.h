// Editor access: reading the selection and single lines, selecting, widening
// the selection to whole lines, and writing a new text back line by line.
// Every operation talks to the editor window it is given and keeps no state.
#pragma once

#include <cstdint>

#include "HostMessages.h"
#include "StringUnitLight.h"

// The text of the current selection.
WideString GetSelectedText(HWND editor);
// The text of logical line `line` (zero-based) as the host returns it.
WideString GetLineText(HWND editor, std::int32_t line);
// Places the caret when the two view points are equal, else selects from the
// first to the second (the caret ends at the second).
void SelectRange(HWND editor, POINT first, POINT second);
// True when the caret stands at the selection's later end.
bool IsCaretAtSelEnd(HWND editor);
// Selects the current selection again with the caret at the end the flag names.
void RestoreSelectionDirection(HWND editor, bool caretAtEnd);
// Widens the selection to whole logical lines, the caret staying at its end.
void ExpandSelectionToLines(HWND editor);
// Puts newText in the place of the selected whole lines, editing only the lines
// that differ, then selects it with the caret at the end where it stood.
void ReplaceSelectionByLines(HWND editor, WideView newText);
