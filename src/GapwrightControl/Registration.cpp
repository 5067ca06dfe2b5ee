#include "Registration.h"

#include "HostMessages.h"
#include "ModuleValues.h"

std::uint32_t KeptEventValue = 0;

namespace {

// アンインストールしますか？ (code page 932)
constexpr char UninstallQuestion[] =
    "\x83\x41\x83\x93\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5B\x83\x8B\x82\xB5\x82\xDC\x82\xB7"
    "\x82\xA9\x81\x48";

// Answers the text's length in bytes; copies it when the host gave a buffer.
template <std::size_t N>
LRESULT HandOverText(const char (&text)[N], WPARAM maxLength, LPARAM buffer) {
  if (buffer != 0) {
    lstrcpynA(reinterpret_cast<LPSTR>(buffer), text, static_cast<int>(maxLength));
  }
  return static_cast<LRESULT>(N - 1);
}

bool ConfirmUninstall(HWND editor) {
  return MessageBoxA(editor, UninstallQuestion, DisplayName, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

BOOL CommandState(HWND editor, LPVOID status) {
  return (SendQueryStatus(editor, status) & 0xFF) != 0 ? -1 : 0;
}

void HandleEvents(HWND editor, UINT events, std::uint32_t value) {
  if (events & EVENT_KEEP_VALUE) KeptEventValue = value;
  if (events & EVENT_HAND_BACK) SendHandBackValue(editor, KeptEventValue);
}

LRESULT AnswerRequest(HWND editor, UINT request, WPARAM wParam, LPARAM lParam) {
  switch (request) {
    case REQUEST_NAME:
      return HandOverText(DisplayName, wParam, lParam);
    case REQUEST_VERSION:
      return HandOverText(VersionText, wParam, lParam);
    case REQUEST_CAN_UNINSTALL:
      return 1;
    case REQUEST_UNINSTALL:
      return ConfirmUninstall(editor) ? 1 : 0;
    default:
      return 0;
  }
}
