// The operation menu: ten entries in display order. Identifiers 1 to 6 are the
// operation codes; separators and the closing cancel entry carry 0, the value
// a dismissed menu yields as well.
#pragma once

#include <array>
#include <cstdint>

#include "Win32Api.h"

struct TMenuEntry {
  UINT flags;  // AppendMenuA flags: 0 a plain text item, MF_SEPARATOR
  UINT_PTR id;
  const char* text;  // code page 932; null for a separator
};

extern const std::array<TMenuEntry, 10> OperationMenu;

// Pops the menu up at the mouse cursor, owned by the editor window, and
// answers the chosen identifier (low 8 bits), 0 when dismissed.
std::uint8_t ChooseOperation(HWND editor);
