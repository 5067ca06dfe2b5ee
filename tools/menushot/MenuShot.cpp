// Takes a picture of the plug-in's popup menu as Windows shows it, and runs
// the plug-in's command on a document of one's own:
//   menushot OUT.bmp [DOCUMENT RESULT [CODE]]
// Loads GapwrightControl.dll, runs its command on a window backed by the
// simulated host with the mouse cursor at a fixed place, and once the menu
// waits for input copies the screen around it into a 24-bit BMP file.
// Then it closes the menu with Esc, so that the command ends without an edit,
// or, given CODE (1 to 6), picks the menu entry with that identifier with the
// arrow keys and Enter, as a user would.
// DOCUMENT is the editor's text in UTF-16LE without a byte-order mark (no
// U+0000: the editor's texts end there); the text afterwards goes to RESULT
// in the same form. Without them the document is a short one of its own.
// Exit code 0 when all was done, 1 when something failed, 2 for bad usage.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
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
// waits for input, takes the picture and then picks the entry with identifier
// `code` with the keyboard, or closes the menu when `code` is 0.
class ShotWindow {
 public:
  ShotWindow(SimulatedHost& host, const char* path, UINT code)
      : host_(host), path_(path), code_(code) {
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
  // The identifier of the entry last highlighted before the menu closed.
  UINT Highlighted() const { return highlighted_; }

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
    switch (msg) {
      case WM_INITMENUPOPUP:
        menu_ = reinterpret_cast<HMENU>(wParam);
        break;
      case WM_MENUSELECT:  // 0xFFFF: the menu closes
        if (HIWORD(wParam) != 0xFFFF) highlighted_ = LOWORD(wParam);
        break;
      case WM_ENTERIDLE:
        if (wParam == MSGF_MENU && !done_) {
          done_ = true;
          HWND menuWindow = reinterpret_cast<HWND>(lParam);
          // Let the menu finish painting before the copy.
          UpdateWindow(menuWindow);
          GdiFlush();
          Sleep(500);
          RECT area{};
          GetWindowRect(menuWindow, &area);
          InflateRect(&area, kMargin, kMargin);
          written_ = ScreenCopy(area).WriteBmp(path_);
          for (WPARAM key : Keys()) PostMessageW(menuWindow, WM_KEYDOWN, key, 0);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  // The menu opens with nothing highlighted; each VK_DOWN moves to the next
  // entry, passing over separators. Esc alone when there is nothing to pick.
  std::vector<WPARAM> Keys() const {
    std::vector<WPARAM> keys;
    const int count = code_ != 0 && menu_ ? GetMenuItemCount(menu_) : 0;
    for (int i = 0; i < count; ++i) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID;
      if (!GetMenuItemInfoW(menu_, static_cast<UINT>(i), TRUE, &info)) break;
      if (info.fType & MFT_SEPARATOR) continue;
      keys.push_back(VK_DOWN);
      if (info.wID == code_) {
        keys.push_back(VK_RETURN);
        return keys;
      }
    }
    return {VK_ESCAPE};
  }

  SimulatedHost& host_;
  const char* path_;
  UINT code_;
  HWND handle_ = nullptr;
  HMENU menu_ = nullptr;
  bool done_ = false;
  bool written_ = false;
  UINT highlighted_ = 0;
};

// A file's bytes, or false when it cannot be read.
bool ReadBytes(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}

bool WriteBytes(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return text;
}

std::string ToUtf16Le(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: menushot OUT.bmp [DOCUMENT RESULT [CODE]]\n");
    return 2;
  }
  const char* picture = argv[1];
  const char* document = argc >= 4 ? argv[2] : nullptr;
  const char* result = argc >= 4 ? argv[3] : nullptr;
  UINT code = 0;
  if (argc == 5) {
    const std::string arg = argv[4];
    if (arg.size() != 1 || arg[0] < '0' || arg[0] > '6') {
      std::fprintf(stderr, "menushot: CODE is 0 to 6, not %s\n", argv[4]);
      return 2;
    }
    code = static_cast<UINT>(arg[0] - '0');
  }

  std::u16string text = u"a\r\n\r\nb\r\n";
  if (document) {
    std::string bytes;
    if (!ReadBytes(document, bytes) || bytes.size() % 2 != 0) {
      std::fprintf(stderr, "menushot: cannot read %s as UTF-16LE\n", document);
      return 1;
    }
    text = FromUtf16Le(bytes);
    if (text.find(u'\0') != std::u16string::npos) {
      std::fprintf(stderr, "menushot: %s holds U+0000, where the editor's text would end\n",
                   document);
      return 1;
    }
  }

  HMODULE library = LoadLibraryW(L"GapwrightControl.dll");
  if (!library) {
    std::fprintf(stderr, "menushot: cannot load GapwrightControl.dll\n");
    return 1;
  }
  auto onCommand =
      reinterpret_cast<OnCommandFn>(reinterpret_cast<void*>(GetProcAddress(library, "OnCommand")));

  SimulatedHost host(text);
  bool written = false;
  UINT highlighted = 0;
  {
    ShotWindow window(host, picture, code);
    SetCursorPos(kCursor.x, kCursor.y);
    onCommand(window.Handle());
    written = window.Written();
    highlighted = window.Highlighted();
  }
  FreeLibrary(library);

  int status = 0;
  if (!written) {
    std::fprintf(stderr, "menushot: no picture of the menu written to %s\n", picture);
    status = 1;
  }
  if (code != 0 && highlighted != code) {
    std::fprintf(stderr, "menushot: the menu closed on entry %u, not on entry %u\n", highlighted,
                 code);
    status = 1;
  }
  if (result && !WriteBytes(result, ToUtf16Le(host.Text()))) {
    std::fprintf(stderr, "menushot: cannot write %s\n", result);
    status = 1;
  }
  return status;
}
