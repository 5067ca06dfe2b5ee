// Takes a picture of the plug-in's popup menu as Windows shows it:
//   menushot OUT.bmp
// Loads GapwrightControl.dll, runs its command on a window backed by the
// simulated host with the mouse cursor at a fixed place, and once the menu
// waits for input copies the screen around it into a 24-bit BMP file. Then
// it closes the menu with Esc, so that the command ends without an edit.
// Exit code 0 when the picture was written.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "SimulatedHost.h"

namespace {

using OnCommandFn = void(WINAPI*)(HWND);

constexpr int kMargin = 12;       // pixels of the window around the menu
constexpr POINT kCursor{40, 40};  // where the menu opens

// A device context and a bitmap that hold one copy of a screen area.
class ScreenCopy {
 public:
  explicit ScreenCopy(RECT area)
      : width_(area.right - area.left), height_(area.bottom - area.top) {
    HDC screen = GetDC(nullptr);
    memory_ = CreateCompatibleDC(screen);
    BITMAPINFO info = Header();
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    previous_ = SelectObject(memory_, bitmap_);
    BitBlt(memory_, 0, 0, width_, height_, screen, area.left, area.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
  }
  ~ScreenCopy() {
    SelectObject(memory_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
  }
  ScreenCopy(const ScreenCopy&) = delete;
  ScreenCopy& operator=(const ScreenCopy&) = delete;

  bool WriteBmp(const char* path) const {
    BITMAPINFO info = Header();
    const DWORD imageSize = info.bmiHeader.biSizeImage;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageSize;
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                         std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                         std::fwrite(bits_, imageSize, 1, out) == 1;
    return std::fclose(out) == 0 && written;
  }

 private:
  BITMAPINFO Header() const {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = height_;  // bottom-up, as BMP files are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(((width_ * 3 + 3) & ~3) * height_);
    return info;
  }

  int width_;
  int height_;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};

// The host's window: answers the host's messages and, the first time the menu
// waits for input, takes the picture and closes the menu.
class ShotWindow {
 public:
  ShotWindow(SimulatedHost& host, const char* path) : host_(host), path_(path) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ShotWindow::Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"GapwrightMenuShot";
    RegisterClassW(&wc);
    handle_ = CreateWindowExW(0, wc.lpszClassName, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                              nullptr, nullptr, wc.hInstance, this);
    SetForegroundWindow(handle_);
    UpdateWindow(handle_);
  }
  ~ShotWindow() { DestroyWindow(handle_); }
  ShotWindow(const ShotWindow&) = delete;
  ShotWindow& operator=(const ShotWindow&) = delete;

  HWND Handle() const { return handle_; }
  bool Written() const { return written_; }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ShotWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) return self->Handle(hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= HOSTMSG_QUERY_STATUS && msg <= HOSTMSG_INSERT_STRING) {
      return host_.HandleMessage(msg, wParam, lParam);
    }
    if (msg == WM_ENTERIDLE && wParam == MSGF_MENU && !done_) {
      done_ = true;
      HWND menu = reinterpret_cast<HWND>(lParam);
      // Let the menu finish painting before the copy.
      UpdateWindow(menu);
      GdiFlush();
      Sleep(500);
      RECT area{};
      GetWindowRect(menu, &area);
      InflateRect(&area, kMargin, kMargin);
      written_ = ScreenCopy(area).WriteBmp(path_);
      PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  SimulatedHost& host_;
  const char* path_;
  HWND handle_ = nullptr;
  bool done_ = false;
  bool written_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: menushot OUT.bmp\n");
    return 2;
  }
  HMODULE library = LoadLibraryW(L"GapwrightControl.dll");
  if (!library) {
    std::fprintf(stderr, "menushot: cannot load GapwrightControl.dll\n");
    return 1;
  }
  auto onCommand =
      reinterpret_cast<OnCommandFn>(reinterpret_cast<void*>(GetProcAddress(library, "OnCommand")));

  SimulatedHost host(u"a\r\n\r\nb\r\n");
  ShotWindow window(host, argv[1]);
  SetCursorPos(kCursor.x, kCursor.y);
  onCommand(window.Handle());

  const bool written = window.Written();
  FreeLibrary(library);
  if (!written) std::fprintf(stderr, "menushot: no picture of the menu written to %s\n", argv[1]);
  return written ? 0 : 1;
}
