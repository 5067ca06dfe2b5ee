/*
 * Emulates, off Windows, the Windows calls the plug-in makes. SendMessageA dispatches to handlers
 * registered by handle. Menu and message-box calls are recorded for tests to inspect and are
 * answered with values the tests preset. CompareStringW compares code units exactly. All data sits
 * in one thread-local State reached through state(); the standin functions set it, and Reset
 * clears all of it except the window map.
 */
#include "StandIn.h"

#include <cstring>
#include <map>
#include <memory>

namespace {

struct State {
  std::map<HWND, standin::MessageHandler> windows;
  // Handles start here and step by 0x10, so each registration on a thread gets a distinct non-null
  // handle.
  std::uintptr_t nextWindow = 0x1000;
  std::vector<standin::MenuRecord> menus;
  UINT_PTR menuChoice = 0;
  std::function<UINT_PTR(const standin::MenuRecord&)> chooser;
  bool menuCreationFails = false;
  POINT cursor{0, 0};
  std::vector<standin::MessageBoxRecord> boxes;
  int boxAnswer = IDNO;
};

// One per thread: a window belongs to the thread that made it, as in
// Windows, so the command-line tool can run the plug-in on several threads.
State& state() {
  thread_local State s;
  return s;
}

// Menu handles are 1 + the index into state().menus.
standin::MenuRecord* recordOf(HMENU menu) {
  auto index = reinterpret_cast<std::uintptr_t>(menu);
  // Example: after two CreatePopupMenu calls, handles 1 and 2 name menus[0] and menus[1], while 0
  // and 3 give null and the callers answer FALSE.
  if (index == 0 || index > state().menus.size()) return nullptr;
  return &state().menus[index - 1];
}

}  // namespace

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = state().windows.find(hwnd);
  if (it == state().windows.end()) return 0;
  // Copy: the handler may unregister its own window.
  standin::MessageHandler handler = it->second;
  return handler(msg, wParam, lParam);
}

HMENU CreatePopupMenu() {
  if (state().menuCreationFails) return nullptr;
  state().menus.emplace_back();
  return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(state().menus.size()));
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  standin::MenuRecord* record = recordOf(menu);
  // A destroyed menu keeps its record, so it stays in Menus(), but it takes no more items.
  if (!record || record->destroyed) return FALSE;
  record->items.push_back({flags, id, text ? std::u16string(text) : std::u16string()});
  return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
  standin::MenuRecord* record = recordOf(menu);
  if (!record || record->destroyed) return FALSE;
  record->destroyed = true;
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = state().cursor;
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect) {
  standin::MenuRecord* record = recordOf(menu);
  if (!record || record->destroyed) return FALSE;
  record->tracked = true;
  record->trackFlags = flags;
  record->x = x;
  record->y = y;
  record->reserved = reserved;
  record->owner = owner;
  record->rectGiven = rect != nullptr;
  // The record already holds the tracking arguments when the chooser sees it. With TPM_RETURNCMD
  // the return value is the chosen id.
  UINT_PTR choice = state().chooser ? state().chooser(*record) : state().menuChoice;
  return static_cast<BOOL>(choice);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  state().boxes.push_back({owner, text ? text : u"", caption ? caption : u"", type});
  return state().boxAnswer;
}

LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int maxLength) {
  // Copies at most maxLength - 1 units and always terminates. For example, maxLength 4 with src
  // "hello" writes "hel" and a null; a null src gives an empty string.
  if (!dest || maxLength <= 0) return dest;
  int i = 0;
  for (; src && i < maxLength - 1 && src[i] != '\0'; ++i) dest[i] = src[i];
  dest[i] = '\0';
  return dest;
}

int CompareStringW(LCID, DWORD, LPCWCH s1, int n1, LPCWCH s2, int n2) {
  // Null input answers 0, which is none of the CSTR values.
  if (!s1 || !s2) return 0;
  const int n = n1 < n2 ? n1 : n2;
  for (int i = 0; i < n; ++i) {
    if (s1[i] != s2[i]) return s1[i] < s2[i] ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  // When the shared prefix is equal, the shorter string sorts first, so "ab" comes before "abc".
  if (n1 == n2) return CSTR_EQUAL;
  return n1 < n2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

namespace standin {

HWND RegisterWindow(MessageHandler handler) {
  HWND hwnd = reinterpret_cast<HWND>(state().nextWindow);
  state().nextWindow += 0x10;
  state().windows[hwnd] = std::move(handler);
  return hwnd;
}

void UnregisterWindow(HWND hwnd) { state().windows.erase(hwnd); }

const std::vector<MenuRecord>& Menus() { return state().menus; }
void SetMenuChoice(UINT_PTR id) { state().menuChoice = id; }
void SetMenuChooser(std::function<UINT_PTR(const MenuRecord&)> chooser) {
  state().chooser = std::move(chooser);
}
void SetMenuCreationFails(bool fails) { state().menuCreationFails = fails; }
void SetCursorPos(POINT point) { state().cursor = point; }
const std::vector<MessageBoxRecord>& MessageBoxes() { return state().boxes; }
void SetMessageBoxAnswer(int answer) { state().boxAnswer = answer; }

void Reset() {
  // nextWindow is not reset, so handles issued after a Reset differ from earlier ones.
  State& s = state();
  s.menus.clear();
  s.menuChoice = 0;
  s.chooser = nullptr;
  s.menuCreationFails = false;
  s.cursor = {0, 0};
  s.boxes.clear();
  s.boxAnswer = IDNO;
}

}  // namespace standin
