// The library's seven exports, as the host editor calls them: undecorated
// names in the Windows API calling convention.
#pragma once

#include "Win32Api.h"

extern "C" {

// Runs the plug-in's one command: the operation menu, then the chosen
// operation on the selected lines or on the whole text.
void WINAPI OnCommand(HWND editor);
// -1 when the host's answer for its command 4201 has a nonzero low byte, else 0.
BOOL WINAPI QueryStatus(HWND editor, LPVOID status);
// Keeps the value of an event with bit 0x400 and hands it back on bit 0x40.
void WINAPI OnEvents(HWND editor, UINT events, LPARAM value);
// The string-table entry of the command's menu text (1).
UINT WINAPI GetMenuTextID();
// The string-table entry of the command's status text (2).
UINT WINAPI GetStatusMessageID();
// The bitmap resource shown next to the command (101).
UINT WINAPI GetBitmapID();
// Name (2306), version (2308), uninstall support (2310) and confirmation (2311).
LRESULT WINAPI PlugInProc(HWND editor, UINT request, WPARAM wParam, LPARAM lParam);

}  // extern "C"
