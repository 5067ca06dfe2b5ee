// The operation menu: ten entries in display order. Identifiers 1 to 6 are the
// operation codes; separators and the closing cancel entry carry 0, the value
// a dismissed menu yields as well.
//
// The entries go to Windows in UTF-16 (AppendMenuW): ANSI texts would be read
// in the system's ANSI code page, so code page 932 bytes showed as garbage on
// any system whose code page is not 932 (a non-Japanese Windows, or a
// Japanese one set to UTF-8 as its ANSI code page).
#pragma once

#include <array>
#include <cstdint>

#include "Win32Api.h"

struct TMenuEntry {
  UINT flags;  // AppendMenuW flags: 0 a plain text item, MF_SEPARATOR
  UINT_PTR id;
  const char16_t* text;  // null for a separator
};

extern const std::array<TMenuEntry, 10> OperationMenu;

// Pops the menu up at the mouse cursor, owned by the editor window, and
// answers the chosen identifier (low 8 bits), 0 when dismissed.
std::uint8_t ChooseOperation(HWND editor);
