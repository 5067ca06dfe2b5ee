// Stand-in for the Windows API on other systems: the types, constants and
// functions the plug-in uses, with the same names and meanings.
//
// A window handle maps to a message handler that a test or the simulated
// host registers; the menu, cursor and message-box calls are recorded and
// answer what a test has set (see namespace standin).
#pragma once

#ifdef _WIN32
#error "StandIn.h is for non-Windows builds; include Win32Api.h"
#endif

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef unsigned int UINT;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef DWORD LCID;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::uintptr_t UINT_PTR;
typedef char16_t WCHAR;
typedef const WCHAR* LPCWCH;
typedef const WCHAR* LPCWSTR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;

struct HWND__;
typedef HWND__* HWND;
struct HMENU__;
typedef HMENU__* HMENU;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

HMENU CreatePopupMenu();
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL DestroyMenu(HMENU menu);
BOOL GetCursorPos(LPPOINT point);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int maxLength);

// Compares code units exactly; the locale and flags are ignored.
int CompareStringW(LCID locale, DWORD flags, LPCWCH s1, int n1, LPCWCH s2, int n2);

namespace standin {

using MessageHandler = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

// A handle that SendMessageA routes to handler until it is unregistered.
// SendMessageA to an unknown handle answers 0.
HWND RegisterWindow(MessageHandler handler);
void UnregisterWindow(HWND hwnd);

struct MenuItem {
  UINT flags;
  UINT_PTR id;
  std::u16string text;  // as passed; empty for a null text
};

struct MenuRecord {
  std::vector<MenuItem> items;
  bool tracked = false;
  UINT trackFlags = 0;
  int x = 0;
  int y = 0;
  int reserved = 0;
  HWND owner = nullptr;
  bool rectGiven = false;
  bool destroyed = false;
};

// Every popup menu created since the last Reset, in creation order.
const std::vector<MenuRecord>& Menus();
// What the next TrackPopupMenu calls return (0: dismissed).
void SetMenuChoice(UINT_PTR id);
// Called with the menu while it is tracked, instead of the fixed choice.
void SetMenuChooser(std::function<UINT_PTR(const MenuRecord&)> chooser);
// Makes CreatePopupMenu fail (answer null) until Reset.
void SetMenuCreationFails(bool fails);

void SetCursorPos(POINT point);

struct MessageBoxRecord {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void SetMessageBoxAnswer(int answer);

// Forgets menus, message boxes and the set answers; registered windows stay.
void Reset();

}  // namespace standin
