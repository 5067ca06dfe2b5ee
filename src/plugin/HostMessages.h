// The host editor's window messages, records and position kinds, and one
// sending operation per message. Every operation sends to the editor handle it
// is given and returns the host's 32-bit answer.
#pragma once

#include <cstdint>

#include "Win32Api.h"

constexpr UINT HOSTMSG_QUERY_STATUS = 0x801;
constexpr UINT HOSTMSG_HAND_BACK_VALUE = 0x802;
constexpr UINT HOSTMSG_GET_LINE_COUNT = 0x804;
constexpr UINT HOSTMSG_GET_CARET_POS = 0x806;
constexpr UINT HOSTMSG_GET_SCROLL_POS = 0x809;
constexpr UINT HOSTMSG_LOGICAL_TO_VIEW = 0x80E;
constexpr UINT HOSTMSG_SET_CARET_POS = 0x812;
constexpr UINT HOSTMSG_SET_SCROLL_POS = 0x813;
constexpr UINT HOSTMSG_EXEC_COMMAND = 0x816;
constexpr UINT HOSTMSG_GET_SEL_START = 0x81A;
constexpr UINT HOSTMSG_GET_SEL_END = 0x81B;
constexpr UINT HOSTMSG_SET_SEL_LENGTH = 0x81C;
constexpr UINT HOSTMSG_SET_SELECTION = 0x821;
constexpr UINT HOSTMSG_SET_REDRAW = 0x82C;
constexpr UINT HOSTMSG_GET_SEL_TYPE = 0x82D;
constexpr UINT HOSTMSG_GET_SEL_TEXT = 0x82E;
constexpr UINT HOSTMSG_GET_LINE = 0x82F;
constexpr UINT HOSTMSG_INSERT_STRING = 0x834;

// Position kinds: the host's display position, and lines as the terminators
// divide the text with columns in UTF-16 units.
constexpr WPARAM POS_VIEW = 0;
constexpr WPARAM POS_LOGICAL = 2;

// Host commands run by HOSTMSG_EXEC_COMMAND, and the one whose state
// HOSTMSG_QUERY_STATUS asks for.
constexpr UINT HOSTCMD_SELECT_ALL = 4136;        // 0x1028: whole text selected
constexpr UINT HOSTCMD_CANCEL_SELECTION = 4187;  // 0x105B: nothing selected, caret stays
constexpr UINT HOSTCMD_PLUGIN_STATUS = 4201;     // 0x1069

// The record of HOSTMSG_GET_LINE.
struct LineRequest {
  std::int32_t cchBuffer;  // UTF-16 units; 0 when asking for the size
  std::int32_t flags;      // always 1
  std::int32_t line;       // zero-based logical line
};

std::int32_t SendQueryStatus(HWND editor, void* status);
std::int32_t SendHandBackValue(HWND editor, std::uint32_t value);
std::int32_t SendGetLineCount(HWND editor, WPARAM kind);
std::int32_t SendGetCaretPos(HWND editor, WPARAM kind, POINT* caret);
std::int32_t SendGetScrollPos(HWND editor, POINT* scroll);
std::int32_t SendLogicalToView(HWND editor, POINT* point);  // converted in place
std::int32_t SendSetCaretPos(HWND editor, WPARAM kind, const POINT* caret);
std::int32_t SendSetScrollPos(HWND editor, const POINT* scroll);
std::int32_t SendExecCommand(HWND editor, UINT command);
std::int32_t SendGetSelStart(HWND editor, WPARAM kind, POINT* start);
std::int32_t SendGetSelEnd(HWND editor, WPARAM kind, POINT* end);
std::int32_t SendSetSelLength(HWND editor, std::int32_t count);
std::int32_t SendSetSelection(HWND editor, const POINT* anchor, const POINT* caret);  // POS_VIEW
std::int32_t SendSetRedraw(HWND editor, bool on);
std::int32_t SendGetSelType(HWND editor);
std::int32_t SendGetSelText(HWND editor, std::int32_t size, char16_t* buffer);
std::int32_t SendGetLine(HWND editor, LineRequest* request, char16_t* buffer);
std::int32_t SendInsertString(HWND editor, const char16_t* text);  // never null
