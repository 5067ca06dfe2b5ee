/*
 * Wraps each host editor message in a function that packs its arguments into WPARAM and LPARAM and
 * sends it synchronously with SendMessageA. Pointer arguments carry records or buffers that the
 * host reads or writes during the call, so they must stay valid until the function returns. Every
 * wrapper narrows the host's reply to 32 bits through one helper.
 */
#include "HostMessages.h"

namespace {

// Pointers travel as message parameters; the host reads or writes through them.
WPARAM AsWParam(const void* p) { return reinterpret_cast<WPARAM>(p); }
LPARAM AsLParam(const void* p) { return reinterpret_cast<LPARAM>(p); }

// The host's answer is a 32-bit value, whatever the width of LRESULT here.
std::int32_t Send(HWND editor, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The conversion keeps the low 32 bits of the reply, so the same answer comes back on 32- and
  // 64-bit builds.
  return static_cast<std::int32_t>(SendMessageA(editor, msg, wParam, lParam));
}

}  // namespace

std::int32_t SendQueryStatus(HWND editor, void* status) {
  // The command id rides in wParam, and the caller's status record in lParam, for the host to read
  // or write.
  return Send(editor, HOSTMSG_QUERY_STATUS, HOSTCMD_PLUGIN_STATUS, AsLParam(status));
}

std::int32_t SendHandBackValue(HWND editor, std::uint32_t value) {
  return Send(editor, HOSTMSG_HAND_BACK_VALUE, value, 0);
}

std::int32_t SendGetLineCount(HWND editor, WPARAM kind) {
  return Send(editor, HOSTMSG_GET_LINE_COUNT, kind, 0);
}

std::int32_t SendGetCaretPos(HWND editor, WPARAM kind, POINT* caret) {
  return Send(editor, HOSTMSG_GET_CARET_POS, kind, AsLParam(caret));
}

std::int32_t SendGetScrollPos(HWND editor, POINT* scroll) {
  return Send(editor, HOSTMSG_GET_SCROLL_POS, 0, AsLParam(scroll));
}

std::int32_t SendLogicalToView(HWND editor, POINT* point) {
  // The same POINT goes out as both parameters: the host reads the position from it and writes the
  // converted one back into it.
  return Send(editor, HOSTMSG_LOGICAL_TO_VIEW, AsWParam(point), AsLParam(point));
}

std::int32_t SendSetCaretPos(HWND editor, WPARAM kind, const POINT* caret) {
  return Send(editor, HOSTMSG_SET_CARET_POS, kind, AsLParam(caret));
}

std::int32_t SendSetScrollPos(HWND editor, const POINT* scroll) {
  return Send(editor, HOSTMSG_SET_SCROLL_POS, 0, AsLParam(scroll));
}

std::int32_t SendExecCommand(HWND editor, UINT command) {
  return Send(editor, HOSTMSG_EXEC_COMMAND, command, 0);
}

std::int32_t SendGetSelStart(HWND editor, WPARAM kind, POINT* start) {
  return Send(editor, HOSTMSG_GET_SEL_START, kind, AsLParam(start));
}

std::int32_t SendGetSelEnd(HWND editor, WPARAM kind, POINT* end) {
  return Send(editor, HOSTMSG_GET_SEL_END, kind, AsLParam(end));
}

std::int32_t SendSetSelLength(HWND editor, std::int32_t count) {
  // A negative count is sign-extended into WPARAM, so -1 arrives with every bit set.
  return Send(editor, HOSTMSG_SET_SEL_LENGTH, static_cast<WPARAM>(count), 0);
}

std::int32_t SendSetSelection(HWND editor, const POINT* anchor, const POINT* caret) {
  return Send(editor, HOSTMSG_SET_SELECTION, AsWParam(anchor), AsLParam(caret));
}

std::int32_t SendSetRedraw(HWND editor, bool on) {
  return Send(editor, HOSTMSG_SET_REDRAW, on ? 1 : 0, 0);
}

std::int32_t SendGetSelType(HWND editor) {
  return Send(editor, HOSTMSG_GET_SEL_TYPE, 0, 0);
}

std::int32_t SendGetSelText(HWND editor, std::int32_t size, char16_t* buffer) {
  return Send(editor, HOSTMSG_GET_SEL_TEXT, static_cast<WPARAM>(size), AsLParam(buffer));
}

std::int32_t SendGetLine(HWND editor, LineRequest* request, char16_t* buffer) {
  return Send(editor, HOSTMSG_GET_LINE, AsWParam(request), AsLParam(buffer));
}

std::int32_t SendInsertString(HWND editor, const char16_t* text) {
  return Send(editor, HOSTMSG_INSERT_STRING, 0, AsLParam(text));
}
