// The seven exports. The host cannot handle a C++ exception, so every export
// stops one here; by then the run's own clean-up (painting back on) is done.
#include "CommandFlow.h"
#include "GapwrightControl.h"
#include "Registration.h"

namespace {

template <typename Result, typename Body>
Result AtExportBoundary(Result onFailure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

}  // namespace

extern "C" {

void WINAPI OnCommand(HWND editor) {
  AtExportBoundary(0, [&] {
    RunCommand(editor);
    return 0;
  });
}

BOOL WINAPI QueryStatus(HWND editor, LPVOID status) {
  return AtExportBoundary<BOOL>(0, [&] { return CommandState(editor, status); });
}

void WINAPI OnEvents(HWND editor, UINT events, LPARAM value) {
  AtExportBoundary(0, [&] {
    HandleEvents(editor, events, static_cast<std::uint32_t>(value));
    return 0;
  });
}

UINT WINAPI GetMenuTextID() { return MenuTextID; }

UINT WINAPI GetStatusMessageID() { return StatusMessageID; }

UINT WINAPI GetBitmapID() { return BitmapID; }

LRESULT WINAPI PlugInProc(HWND editor, UINT request, WPARAM wParam, LPARAM lParam) {
  return AtExportBoundary<LRESULT>(0,
                                   [&] { return AnswerRequest(editor, request, wParam, lParam); });
}

}  // extern "C"
