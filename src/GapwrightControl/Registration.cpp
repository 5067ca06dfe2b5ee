#include "Registration.h"

#include "HostMessages.h"
#include "ModuleValues.h"

std::uint32_t KeptEventValue = 0;

namespace {

// In UTF-16, as the menu's texts (OperationMenu.h): the question reads the same
// whatever the system's ANSI code page.
constexpr char16_t UninstallQuestion[] = u"アンインストールしますか？";

// Answers the text's length in bytes; copies it when the host gave a buffer.
template <std::size_t N>
LRESULT HandOverText(const char (&text)[N], WPARAM maxLength, LPARAM buffer) {
  if (buffer != 0) {
    lstrcpynA(reinterpret_cast<LPSTR>(buffer), text, static_cast<int>(maxLength));
  }
  return static_cast<LRESULT>(N - 1);
}

bool ConfirmUninstall(HWND editor) {
  return MessageBoxW(editor, reinterpret_cast<LPCWSTR>(UninstallQuestion),
                     reinterpret_cast<LPCWSTR>(DisplayNameWide.data()),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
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
