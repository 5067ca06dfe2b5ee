// What the registration exports answer: the command's state, the event
// value kept between calls, and the name, version and uninstall requests.
#pragma once

#include <cstdint>

#include "Win32Api.h"

constexpr UINT MenuTextID = 1;
constexpr UINT StatusMessageID = 2;
constexpr UINT BitmapID = 101;

// Event bits: keep the event's value; hand the kept value back.
constexpr UINT EVENT_KEEP_VALUE = 0x400;
constexpr UINT EVENT_HAND_BACK = 0x40;

// Plug-in requests.
constexpr UINT REQUEST_NAME = 2306;
constexpr UINT REQUEST_VERSION = 2308;
constexpr UINT REQUEST_CAN_UNINSTALL = 2310;
constexpr UINT REQUEST_UNINSTALL = 2311;

// -1 when the host enables its command 4201 (low byte of its answer), else 0.
BOOL CommandState(HWND editor, LPVOID status);
void HandleEvents(HWND editor, UINT events, std::uint32_t value);
LRESULT AnswerRequest(HWND editor, UINT request, WPARAM wParam, LPARAM lParam);
