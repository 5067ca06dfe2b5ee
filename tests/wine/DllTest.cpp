// The plug-in DLL under Windows (Wine), built for x86_64 and for i686 (the
// DLL that users install): loaded like the host loads it, its exports,
// resources and version record, the uninstall question, whole command runs
// through the real popup menu against a window that answers the host's
// messages with the simulated host, and the addresses its messages carry.
// The i686 build adds the stack check of every export's calling convention.
// The program runs under several locales, so that the texts Windows shows
// are checked in code pages other than 932 as well.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "SimulatedHost.h"

namespace {

using OnCommandFn = void(WINAPI*)(HWND);
using QueryStatusFn = BOOL(WINAPI*)(HWND, LPVOID);
using OnEventsFn = void(WINAPI*)(HWND, UINT, LPARAM);
using IdFn = UINT(WINAPI*)();
using PlugInProcFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// The DLL is loaded by this bare name, so Windows' DLL search order decides which file each test
// gets.
constexpr wchar_t kDllName[] = L"GapwrightControl.dll";

// The library loaded afresh for one test: its module-level values start over.
class Library {
 public:
  // LoadLibraryW yields null when the DLL cannot be loaded; DllTest::SetUp turns that into a
  // failed assertion that also reports GetLastError.
  Library() : module_(LoadLibraryW(kDllName)) {}
  ~Library() {
    // A failed load leaves nothing to free.
    if (module_) FreeLibrary(module_);
  }
  // Copying is forbidden because two copies would each call FreeLibrary on the same handle.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  HMODULE Module() const { return module_; }
  template <typename Fn>
  Fn Export(const char* name) const {
    // GetProcAddress returns a FARPROC, or null for an unknown name; casting through void*
    // converts it to the caller's signature, for example OnCommandFn.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// A top-level window whose procedure answers the host's messages through a
// simulated host and picks menu entries with the keyboard when asked to.
class HostWindow {
 public:
  // The window passes `this` as the creation parameter, and Procedure stores it on WM_NCCREATE.
  // Showing the window and bringing it to the foreground comes before the plug-in opens its menu
  // over it.
  explicit HostWindow(SimulatedHost& host) : host_(host) {
    // The function-local static registers the class once per process; each later HostWindow reuses
    // it, since a second RegisterClassW with the same name would fail.
    static const ATOM registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &HostWindow::Procedure;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = kClassName;
      return RegisterClassW(&wc);
    }();
    (void)registered;
    handle_ = CreateWindowExW(0, kClassName, L"host", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
  }
  // The host's messages reach this window only while it exists, so each HostWindow must outlive
  // the command runs that use its handle.
  ~HostWindow() { DestroyWindow(handle_); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return handle_; }

  // The keys sent to the next popup menu once it waits for input.
  void PressInMenu(std::vector<WPARAM> keys) {
    // Keys are consumed at the first idle menu loop after this call, and the count restarts so
    // MenusSeen reports only the menus opened since then.
    keys_ = std::move(keys);
    menusSeen_ = 0;
  }
  // Incremented on every WM_INITMENUPOPUP.
  int MenusSeen() const { return menusSeen_; }

  // The popup menu's entries as Windows holds them while it is shown.
  struct Entry {
    // The raw fType flags, tested against MFT_SEPARATOR by the menu test.
    UINT type;
    // The command identifier; separators and the cancel entry both read back as 0.
    UINT id;
    std::wstring text;
  };
  // Refilled at every WM_INITMENUPOPUP, so it holds the entries of the last popup shown.
  const std::vector<Entry>& MenuEntries() const { return entries_; }

 private:
  static constexpr wchar_t kClassName[] = L"GapwrightTestHost";

  // Messages that arrive before WM_NCCREATE find GWLP_USERDATA still 0 and go to DefWindowProcW.
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) return self->Handle(hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Every message numbered from HOSTMSG_QUERY_STATUS to HOSTMSG_INSERT_STRING goes to the
    // simulated host, and its answer becomes the message result the plug-in sees.
    if (msg >= HOSTMSG_QUERY_STATUS && msg <= HOSTMSG_INSERT_STRING) {
      return host_.HandleMessage(msg, wParam, lParam);
    }
    switch (msg) {
      case WM_INITMENUPOPUP:
        ++menusSeen_;
        // For WM_INITMENUPOPUP, wParam is the popup's menu handle; the case then falls through to
        // DefWindowProcW.
        ReadEntries(reinterpret_cast<HMENU>(wParam));
        break;
      case WM_ENTERIDLE:
        // A modal menu loop sends WM_ENTERIDLE with MSGF_MENU and the menu window's handle in
        // lParam. All keys are posted at once, and the menu loop reads them in order, so {VK_DOWN,
        // VK_DOWN, VK_RETURN} picks the second entry.
        if (wParam == MSGF_MENU && !keys_.empty()) {
          HWND menuWindow = reinterpret_cast<HWND>(lParam);
          for (WPARAM key : keys_) PostMessageW(menuWindow, WM_KEYDOWN, key, 0);
          keys_.clear();  // once per menu
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  // Entries are read by position. The info record is zeroed first, so an entry whose query fails
  // reads back with type 0 and id 0. Any text longer than 255 characters is cut to fit the buffer.
  void ReadEntries(HMENU menu) {
    entries_.clear();
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID;
      GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
      wchar_t text[256] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
      entries_.push_back({info.fType, info.wID, text});
    }
  }

  // This is a reference, so the SimulatedHost must be constructed before the window and destroyed
  // after it.
  SimulatedHost& host_;
  HWND handle_ = nullptr;
  std::vector<WPARAM> keys_;
  int menusSeen_ = 0;
  std::vector<Entry> entries_;
};

// Every test of this fixture gets its own Library, loaded in SetUp's sight and freed when the test
// ends.
class DllTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(library.Module(), nullptr) << GetLastError(); }

  Library library;
};

// ---------------------------------------------------------------- locale

// The program runs once per locale (tests/wine/CMakeLists.txt): the locale it
// was given must have taken effect, or the texts below were read in another
// code page than the one meant (Wine falls back to en-US for a locale the
// system lacks).
TEST(Locale, IsTheOneTheRunAskedFor) {
  wchar_t asked[64] = {};
  // GetEnvironmentVariableW returns 0 when LC_ALL is unset, and only then is LANG read instead.
  if (!GetEnvironmentVariableW(L"LC_ALL", asked, 64)) GetEnvironmentVariableW(L"LANG", asked, 64);
  const struct {
    const wchar_t* unixName;
    const wchar_t* windowsName;
    UINT codePage;
  } kLocales[] = {
      {L"ja_JP.UTF-8", L"ja-JP", 932},
      {L"en_US.UTF-8", L"en-US", 1252},
      {L"zh_CN.UTF-8", L"zh-CN", 936},
  };
  // Only an exact match counts. For example, LANG=ja_JP.UTF-8 must give the Windows name ja-JP and
  // ANSI code page 932.
  for (const auto& locale : kLocales) {
    if (std::wstring(asked) != locale.unixName) continue;
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    EXPECT_EQ(std::wstring(name), locale.windowsName);
    EXPECT_EQ(GetACP(), locale.codePage);
    return;
  }
  // Any other locale is skipped rather than failed.
  GTEST_SKIP() << "not one of the locales the tests run under";
}

// ---------------------------------------------------------------- exports

TEST_F(DllTest, ExportsTheSevenEntriesByNameAndOrdinal) {
  // The names are listed in ordinal order: ordinal i must resolve to the same address as names[i -
  // 1].
  const char* names[] = {"OnCommand",          "QueryStatus", "OnEvents",  "GetMenuTextID",
                         "GetStatusMessageID", "GetBitmapID", "PlugInProc"};
  for (int ordinal = 1; ordinal <= 7; ++ordinal) {
    SCOPED_TRACE(names[ordinal - 1]);
    FARPROC byName = GetProcAddress(library.Module(), names[ordinal - 1]);
    // MAKEINTRESOURCEA puts the ordinal in the pointer's low word, which GetProcAddress takes as
    // an ordinal rather than a name.
    FARPROC byOrdinal = GetProcAddress(library.Module(), MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal);
  }
  // These are the identifiers of the resources checked below: strings 1 and 2 and bitmap 101.
  EXPECT_EQ(library.Export<IdFn>("GetMenuTextID")(), 1u);
  EXPECT_EQ(library.Export<IdFn>("GetStatusMessageID")(), 2u);
  EXPECT_EQ(library.Export<IdFn>("GetBitmapID")(), 101u);
}

// ---------------------------------------------------------------- resources

TEST_F(DllTest, StringTableHoldsTheJapaneseMenuAndStatusTexts) {
  wchar_t text[256];
  // LoadStringW returns the number of characters copied, or 0 when the string is missing.
  ASSERT_GT(LoadStringW(library.Module(), 1, text, 256), 0);
  EXPECT_EQ(std::wstring(text), L"空白行を制御する");
  ASSERT_GT(LoadStringW(library.Module(), 2, text, 256), 0);
  EXPECT_EQ(std::wstring(text), L"連続した空白行を増やしたり減らしたりする\n空白行制御");

  // Entries 1 and 2 live in string block 1, stored for Japanese.
  EXPECT_NE(FindResourceExW(library.Module(), MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(1),
                            MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)),
            nullptr);
}

TEST_F(DllTest, BitmapIs16By16With256ColoursBottomUp) {
  // Resource type 2 is RT_BITMAP, looked up under the neutral language. The resource data starts
  // directly with a BITMAPINFOHEADER and has no BITMAPFILEHEADER in front of it.
  HRSRC found = FindResourceExW(library.Module(), MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(101),
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  ASSERT_NE(found, nullptr);
  const auto* header =
      static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(library.Module(), found)));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biSize, sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(header->biWidth, 16);
  EXPECT_EQ(header->biHeight, 16);  // positive: bottom-up
  EXPECT_EQ(header->biPlanes, 1);
  EXPECT_EQ(header->biBitCount, 8);
  EXPECT_EQ(header->biCompression, static_cast<DWORD>(BI_RGB));
  // A biClrUsed of 0 also means the full 2^8 = 256-entry palette.
  EXPECT_TRUE(header->biClrUsed == 256 || header->biClrUsed == 0);
  // The size works out as 40 header bytes plus 256 four-byte palette entries plus 16 rows of 16
  // one-byte pixels: 40 + 1024 + 256 = 1320. Each row is already a multiple of 4 bytes, so no
  // padding is added.
  EXPECT_EQ(SizeofResource(library.Module(), found), 40u + 256 * 4 + 16 * 16);

  // This checks that Windows itself accepts the resource as a bitmap.
  HBITMAP bitmap = LoadBitmapW(library.Module(), MAKEINTRESOURCEW(101));
  EXPECT_NE(bitmap, nullptr);
  if (bitmap) DeleteObject(bitmap);
}

// The module's full path is what the version functions need; a path longer than MAX_PATH would be
// cut short.
std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(module, path, MAX_PATH);
  return path;
}

TEST_F(DllTest, VersionRecordIs1230WithJapaneseUnicodeStrings) {
  const std::wstring path = ModulePath(library.Module());
  DWORD ignored = 0;
  // GetFileVersionInfoSizeW returns 0 when the file has no version record.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root block "\\" yields the VS_FIXEDFILEINFO record.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The version packs two 16-bit parts per DWORD: MS 0x00010002 gives 1.2, and LS 0x00030000 gives
  // 3.0, so the whole is 1.2.3.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0u);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, 0u);
  EXPECT_EQ(fixed->dwFileType, 0u);
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Translation is a list of WORD pairs (language, code page), so 4 bytes means exactly one pair.
  ASSERT_EQ(length, 4u);
  // Language 0x0411 and code page 1200 (UTF-16) make up the block name 041104b0 used below, since
  // 1200 is 0x04b0.
  EXPECT_EQ(translation[0], 0x0411);
  EXPECT_EQ(translation[1], 1200);

  wchar_t* value = nullptr;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\041104b0\\FileVersion",
                             reinterpret_cast<void**>(&value), &length));
  EXPECT_EQ(std::wstring(value), L"1.2.3.0");
  // These fields may be absent, but any one that is present must be empty. wcsnlen keeps the read
  // within the length that VerQueryValueW reported.
  for (const wchar_t* name :
       {L"CompanyName", L"FileDescription", L"InternalName", L"LegalCopyright", L"OriginalFilename",
        L"ProductName", L"ProductVersion"}) {
    // The trace text narrows each wide character to a char, which is enough for these ASCII names.
    SCOPED_TRACE(std::string(name, name + wcslen(name)));
    const std::wstring key = std::wstring(L"\\StringFileInfo\\041104b0\\") + name;
    value = nullptr;
    if (VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) &&
        value) {
      EXPECT_EQ(std::wstring(value, wcsnlen(value, length)), L"");
    }
  }
}

// ---------------------------------------------------------------- requests

TEST_F(DllTest, PlugInProcAnswersNameVersionAndLengths) {
  auto plugInProc = library.Export<PlugInProcFn>("PlugInProc");
  char buffer[32];
  // Filling the buffer with '#' shows exactly which bytes the export wrote.
  memset(buffer, '#', sizeof buffer);
  // With room for 5 bytes, the export writes "Gapw" and a terminator and leaves the rest alone. It
  // still returns the full length, 17, of "Gapwright Control"; with a null buffer it returns 17
  // without writing.
  EXPECT_EQ(plugInProc(nullptr, 2306, 5, reinterpret_cast<LPARAM>(buffer)), 17);
  EXPECT_EQ(std::string(buffer, 6), std::string("Gapw\0#", 6));
  EXPECT_EQ(plugInProc(nullptr, 2306, 5, 0), 17);
  EXPECT_EQ(plugInProc(nullptr, 2306, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 17);
  EXPECT_STREQ(buffer, "Gapwright Control");
  // 13 is the length of "Version 1.2.3".
  EXPECT_EQ(plugInProc(nullptr, 2308, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 13);
  EXPECT_STREQ(buffer, "Version 1.2.3");
  EXPECT_EQ(plugInProc(nullptr, 2310, 0, 0), 1);
  EXPECT_EQ(plugInProc(nullptr, 2305, 0, 0), 0);
  // A request number the export does not know is answered with 0.
  EXPECT_EQ(plugInProc(nullptr, 9999, 0, 0), 0);
}

TEST_F(DllTest, OnEventsKeepsItsValueUntilUnloaded) {
  SimulatedHost host;
  HostWindow window(host);
  auto onEvents = library.Export<OnEventsFn>("OnEvents");

  // The expectation reads as follows. The two 0x40 calls hand back 0, since nothing is kept yet,
  // and then 1234, kept by the 0x400 call. The 0x440 call hands back its own 42, while the 0x400
  // call hands back nothing.
  onEvents(window.Handle(), 0x40, 99);  // nothing kept yet in this load
  onEvents(window.Handle(), 0x400, 1234);
  onEvents(window.Handle(), 0x40, 5);
  onEvents(window.Handle(), 0x440, 42);

  EXPECT_EQ(host.HandedBackValues(), (std::vector<std::uint32_t>{0, 1234, 42}));
}

TEST_F(DllTest, QueryStatusFollowsTheLowByteOfTheHostsAnswer) {
  // Logging must be on so that Log() records the message QueryStatus sends.
  SimulatedHost host{u"", SimulatedHost::Logging::On};
  HostWindow window(host);
  auto queryStatus = library.Export<QueryStatusFn>("QueryStatus");
  int status = 0;

  for (auto [answer, expected] :
       {std::pair<LRESULT, BOOL>{1, -1}, {0x100, 0}, {0, 0}, {0x1FF, -1}}) {
    host.SetQueryStatusAnswer(answer);
    EXPECT_EQ(queryStatus(window.Handle(), &status), expected) << answer;
  }
  ASSERT_FALSE(host.Log().empty());
  // The caller's status pointer must reach the host unchanged as lParam.
  EXPECT_EQ(host.Log().back().wParam, 4201u);
  EXPECT_EQ(host.Log().back().lParam, reinterpret_cast<LPARAM>(&status));
}

// Answers the first message box on this thread with `button` and notes what
// it showed.
class MessageBoxAnswerer {
 public:
  // The hook procedure gets no context pointer, so the live answerer is found through the static
  // current_. Only one answerer may exist at a time, and only on the thread that shows the box.
  explicit MessageBoxAnswerer(int button) {
    current_ = this;
    button_ = button;
    // HCBT_ACTIVATE fires once the box and its buttons exist, just before it is activated.
    hook_ = SetWindowsHookExW(WH_CBT, &MessageBoxAnswerer::Hook, nullptr, GetCurrentThreadId());
  }
  ~MessageBoxAnswerer() {
    // The hook is removed before current_ is cleared, so Hook never runs with a pointer to a
    // destroyed answerer.
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  std::wstring caption;
  std::wstring text;
  HWND owner = nullptr;
  bool hasYes = false;
  bool hasNo = false;
  bool hasCancel = false;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    MessageBoxAnswerer* self = current_;
    if (code == HCBT_ACTIVATE && self && !self->answered_) {
      HWND box = reinterpret_cast<HWND>(wParam);
      wchar_t buffer[256] = {};
      GetWindowTextW(box, buffer, 256);
      self->caption = buffer;
      GetDlgItemTextW(box, 0xFFFF, buffer, 256);  // the message's static control
      self->text = buffer;
      self->owner = GetWindow(box, GW_OWNER);
      self->hasYes = GetDlgItem(box, IDYES) != nullptr;
      self->hasNo = GetDlgItem(box, IDNO) != nullptr;
      self->hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
      self->answered_ = true;
      // Posting, not sending, lets the box's own modal loop handle the click. MessageBox then
      // returns button_ as its answer.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(self->button_, BN_CLICKED), 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline MessageBoxAnswerer* current_ = nullptr;
  HHOOK hook_;
  int button_;
  // Only the first box is recorded and answered; any later box on the thread is left alone.
  bool answered_ = false;
};

TEST_F(DllTest, UninstallAnswersOneOnlyWhenTheUserSaysYes) {
  SimulatedHost host;
  HostWindow window(host);
  auto plugInProc = library.Export<PlugInProcFn>("PlugInProc");

  // Each pass makes a new answerer, so both the Yes run and the No run get their own box answered.
  for (auto [button, expected] : {std::pair<int, LRESULT>{IDYES, 1}, {IDNO, 0}}) {
    SCOPED_TRACE(button);
    MessageBoxAnswerer answerer(button);
    EXPECT_EQ(plugInProc(window.Handle(), 2311, 0, 0), expected);
    EXPECT_EQ(answerer.caption, L"Gapwright Control");
    EXPECT_EQ(answerer.text, L"アンインストールしますか？");
    EXPECT_EQ(answerer.owner, window.Handle());
    EXPECT_TRUE(answerer.hasYes);
    EXPECT_TRUE(answerer.hasNo);
    EXPECT_FALSE(answerer.hasCancel);
  }
}

// ---------------------------------------------------------------- command runs

constexpr char16_t kDocument[] = u"a\r\n\r\n \r\n\x3000\r\nb\r\n\r\nc";

class CommandTest : public DllTest {
 protected:
  // ClearLog runs before OnCommand, so Log() holds only this command's messages. OnCommand is
  // expected to open the menu, which the armed keys then close.
  void Run(std::vector<WPARAM> keys) {
    window.PressInMenu(std::move(keys));
    host.ClearLog();
    library.Export<OnCommandFn>("OnCommand")(window.Handle());
  }

  // Members are built in declaration order, so the host exists before the window that refers to it
  // and is destroyed after it.
  SimulatedHost host{kDocument, SimulatedHost::Logging::On};
  HostWindow window{host};
};

// The menu is entered with nothing highlighted: the first VK_DOWN lands on
// the first entry, and separators are skipped.
std::vector<WPARAM> Pick(int downs) {
  // The result has `downs` presses of VK_DOWN followed by one VK_RETURN. With the separators
  // passed over, Pick(1) to Pick(6) reach ids 1 to 6 and Pick(7) reaches the cancel entry.
  std::vector<WPARAM> keys(downs, VK_DOWN);
  keys.push_back(VK_RETURN);
  return keys;
}

// Read back through GetMenuStringW, the texts are the same in every locale
// the tests run under, whatever its ANSI code page.
TEST_F(CommandTest, MenuShowsTheTenEntries) {
  // Escape closes the menu without a pick; the entries were already read at WM_INITMENUPOPUP.
  Run({VK_ESCAPE});

  ASSERT_EQ(window.MenusSeen(), 1);
  const struct {
    UINT id;
    bool separator;
    const wchar_t* text;
  } expected[] = {
      {1, false, L"空白行をすべて削除"},
      {2, false, L"連続した空白行を1行にまとめる"},
      {3, false, L"連続した空白行を1行減らす"},
      {0, true, L""},
      {4, false, L"連続した空白行の行数を2倍にする"},
      {5, false, L"連続した空白行に1行追加"},
      {0, true, L""},
      {6, false, L"半角/全角スペースかタブだけの行を空行にする"},
      {0, true, L""},
      {0, false, L"キャンセル"},
  };
  const auto& entries = window.MenuEntries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(entries[i].id, expected[i].id);
    // Only the separator bit is compared. The cancel entry shares id 0 with the separators but
    // must not carry the separator flag.
    EXPECT_EQ((entries[i].type & MFT_SEPARATOR) != 0, expected[i].separator);
    EXPECT_EQ(entries[i].text, expected[i].text);
  }
}

TEST_F(CommandTest, WithoutSelectionCollapsesTheWholeDocument) {
  host.SetCaret({1, 4});
  host.SetScrollPos({0, 1});

  Run(Pick(2));  // 連続した空白行を1行にまとめる

  // U+3000 is above U+0020: its line is not blank.
  EXPECT_EQ(host.Text(), u"a\r\n\r\n\x3000\r\nb\r\n\r\nc");
  EXPECT_FALSE(host.HasSelection());
  // The command must set the caret as the third-last message, at the same logical point (1,4) it
  // had before, even though one line above it was removed.
  ASSERT_GE(host.Log().size(), 3u);
  const auto& caret = host.Log()[host.Log().size() - 3];
  EXPECT_EQ(caret.msg, HOSTMSG_SET_CARET_POS);
  EXPECT_EQ(caret.wParam, POS_LOGICAL);
  EXPECT_EQ(caret.point.x, 1);
  EXPECT_EQ(caret.point.y, 4);
  EXPECT_EQ(host.Caret().y, 4);
  EXPECT_EQ(host.ScrollPos().y, 1);
  EXPECT_TRUE(host.RedrawOn());
}

TEST_F(CommandTest, WithSelectionDeletesBlankLinesOfTheWidenedLines) {
  host.Select({1, 0}, {0, 2});  // lines 0 and 1, caret at the end

  Run(Pick(1));  // 空白行をすべて削除

  EXPECT_EQ(host.Text(), u"a\r\n \r\n\x3000\r\nb\r\n\r\nc");
  EXPECT_EQ(host.SelectedText(), u"a\r\n");
  EXPECT_EQ(host.Caret().y, 1);
  EXPECT_TRUE(host.RedrawOn());
}

TEST_F(CommandTest, EmptiesWhitespaceLinesPickedPastTheSeparators) {
  // With no selection the whole document is affected: the lines " " and U+3000 both become empty,
  // and every line break stays.
  Run(Pick(6));  // 半角/全角スペースかタブだけの行を空行にする

  EXPECT_EQ(host.Text(), u"a\r\n\r\n\r\n\r\nb\r\n\r\nc");
}

TEST_F(CommandTest, EscapeAndCancelLeaveTheDocumentAlone) {
  // The same host and window serve both passes, and PressInMenu resets the menu count on each Run.
  for (const auto& keys : {std::vector<WPARAM>{VK_ESCAPE}, Pick(7)}) {
    host.Select({0, 1}, {0, 3});
    host.SetScrollPos({0, 2});

    Run(keys);

    EXPECT_EQ(window.MenusSeen(), 1);
    EXPECT_EQ(host.Text(), kDocument);
    EXPECT_EQ(host.SelectedText(), u"\r\n \r\n");
    EXPECT_EQ(host.ScrollPos().y, 2);
    EXPECT_TRUE(host.RedrawOn());
    std::vector<UINT> sequence;
    for (const auto& m : host.Log()) sequence.push_back(m.msg);
    // These six messages, in this order, mean the command read its state and put it back without
    // any edit.
    EXPECT_EQ(sequence, (std::vector<UINT>{HOSTMSG_SET_REDRAW, HOSTMSG_GET_SEL_START,
                                           HOSTMSG_GET_SCROLL_POS, HOSTMSG_GET_SEL_TYPE,
                                           HOSTMSG_SET_SCROLL_POS, HOSTMSG_SET_REDRAW}));
  }
}

// ---------------------------------------------------------------- message addresses

// The import-table slot through which `module` calls `function` of `dll`, or null.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
  // The walk goes from the loaded image's DOS header through e_lfanew to the NT headers and the
  // import directory. The header layout matches the test's own bitness, which is also the DLL's,
  // since the DLL is loaded into the same process.
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  // The descriptor list ends with an entry whose Name is 0.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name;
       ++d) {
    // Import names are compared without regard to case.
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    // Name entries and address slots are walked in step, so the slot at the index of a matching
    // name is the one the DLL calls through.
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

// While it lives, the module's import of SendMessageA leads here first: each
// message is noted with the 32-bit words found at the addresses it carries,
// before and after the host answered.
class SendMessageARecorder {
 public:
  // The largest count in the table below, taken by HOSTMSG_GET_LINE's record.
  static constexpr int kMaxWords = 3;
  struct Call {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // A value parameter counts as usable too, so usable[0] && usable[1] holds whenever every
    // address is fine.
    bool usable[2] = {};  // wParam, lParam: 4-aligned, committed, writable
    std::int32_t before[2][kMaxWords] = {};
    std::int32_t after[2][kMaxWords] = {};
  };

  // How many 32-bit words each message's wParam and lParam address (0: a value).
  static int AddressWords(UINT msg, int param) {
    static const struct {
      UINT msg;
      int words[2];
    } kAddresses[] = {
        {HOSTMSG_GET_CARET_POS, {0, 2}},   {HOSTMSG_GET_SCROLL_POS, {0, 2}},
        {HOSTMSG_LOGICAL_TO_VIEW, {2, 2}}, {HOSTMSG_SET_CARET_POS, {0, 2}},
        {HOSTMSG_SET_SCROLL_POS, {0, 2}},  {HOSTMSG_GET_SEL_START, {0, 2}},
        {HOSTMSG_GET_SEL_END, {0, 2}},     {HOSTMSG_SET_SELECTION, {2, 2}},
        {HOSTMSG_GET_LINE, {3, 0}},
    };
    for (const auto& a : kAddresses) {
      if (a.msg == msg) return a.words[param];
    }
    return 0;
  }

  // When the DLL does not import SendMessageA by name, slot_ stays null and nothing is patched,
  // which Installed() reports.
  explicit SendMessageARecorder(HMODULE module)
      : slot_(ImportSlot(module, "user32.dll", "SendMessageA")) {
    if (!slot_) return;
    current_ = this;
    // The original slot value is kept both to forward each call and to restore the slot in the
    // destructor.
    real_ = reinterpret_cast<SendFn>(*slot_);
    Patch(reinterpret_cast<void*>(&SendMessageARecorder::Record));
  }
  ~SendMessageARecorder() {
    if (!slot_) return;
    Patch(reinterpret_cast<void*>(real_));
    current_ = nullptr;
  }
  SendMessageARecorder(const SendMessageARecorder&) = delete;
  SendMessageARecorder& operator=(const SendMessageARecorder&) = delete;

  bool Installed() const { return slot_ != nullptr; }
  const std::vector<Call>& Calls() const { return calls_; }

 private:
  using SendFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

  // The import slot's page may be read-only. It is made writable just for the store, and its old
  // protection is then put back.
  void Patch(void* target) {
    DWORD old = 0;
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
    *slot_ = target;
    VirtualProtect(slot_, sizeof *slot_, old, &old);
  }

  // VirtualQuery describes the run of pages with the same attributes that contains the address,
  // and all the words must end inside it. For example, 2 words at 0x1000FFC need the region to
  // reach 0x1001004.
  static bool Usable(std::uintptr_t address, int words) {
    MEMORY_BASIC_INFORMATION info{};
    if (address % 4 != 0 || !VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info)) {
      return false;
    }
    const auto end = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    const DWORD writable = PAGE_READWRITE | PAGE_EXECUTE_READWRITE | PAGE_WRITECOPY;
    return info.State == MEM_COMMIT && (info.Protect & writable) != 0 &&
           address + 4u * static_cast<unsigned>(words) <= end;
  }

  static void Read(const Call& call, std::int32_t (&words)[2][kMaxWords]) {
    const std::uintptr_t params[2] = {call.wParam, static_cast<std::uintptr_t>(call.lParam)};
    for (int p = 0; p < 2; ++p) {
      const int n = AddressWords(call.msg, p);
      // Words at an unusable address are not read and stay 0.
      if (n && call.usable[p]) std::memcpy(words[p], reinterpret_cast<const void*>(params[p]), 4u * n);
    }
  }

  // Record takes SendMessageA's place inside the DLL and uses the same WINAPI convention, so the
  // DLL's stack stays balanced. "before" shows what the DLL supplied, and "after" shows what the
  // host wrote.
  static LRESULT WINAPI Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SendMessageARecorder& self = *current_;
    Call call;
    call.msg = msg;
    call.wParam = wParam;
    call.lParam = lParam;
    const std::uintptr_t params[2] = {wParam, static_cast<std::uintptr_t>(lParam)};
    for (int p = 0; p < 2; ++p) {
      call.usable[p] = AddressWords(msg, p) == 0 || Usable(params[p], AddressWords(msg, p));
    }
    Read(call, call.before);
    // The original SendMessageA delivers the message to HostWindow and, through it, to the
    // simulated host.
    const LRESULT answer = self.real_(hwnd, msg, wParam, lParam);
    Read(call, call.after);
    self.calls_.push_back(call);
    return answer;
  }

  static inline SendMessageARecorder* current_ = nullptr;
  void** slot_;
  SendFn real_ = nullptr;
  std::vector<Call> calls_;
};

// Words turns raw words into vectors so that EXPECT_EQ can compare them and print them.
std::vector<std::int32_t> Words(const std::int32_t* words, int count) {
  return std::vector<std::int32_t>(words, words + count);
}
std::vector<std::int32_t> Words(POINT point) { return {point.x, point.y}; }

// Every message goes out through SendMessageA, and each point or record
// address is a usable 4-aligned address whose words are, in order, what the
// host read (before its answer) or wrote (after it).
TEST_F(CommandTest, SendMessageACarriesPointAndRecordAddressesInTheirLayout) {
  const struct {
    const char* name;
    bool select;
    int downs;
  } runs[] = {{"collapse without selection", false, 2}, {"delete within a selection", true, 1}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    // The first run edits the document, so each run starts again from kDocument.
    host.SetText(kDocument);
    if (run.select) host.Select({1, 0}, {0, 2});
    else host.SetCaret({1, 4});
    // The recorder is made inside the loop, so each run's Calls start empty and the slot is
    // restored when the iteration ends.
    SendMessageARecorder recorder(library.Module());
    ASSERT_TRUE(recorder.Installed()) << "the DLL does not import user32's SendMessageA";

    Run(Pick(run.downs));

    const auto& calls = recorder.Calls();
    const auto& log = host.Log();
    // The recorder is installed before Run clears the log, so both lists cover the same span.
    // Equal sizes mean no message reached the host by another route.
    ASSERT_EQ(calls.size(), log.size()) << "messages reached the host past SendMessageA";
    int addresses = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const auto& c = calls[i];
      const auto& m = log[i];
      SCOPED_TRACE(testing::Message() << "message " << i << " 0x" << std::hex << c.msg);
      ASSERT_EQ(c.msg, m.msg);
      EXPECT_EQ(c.wParam, m.wParam);
      EXPECT_EQ(c.lParam, m.lParam);
      EXPECT_TRUE(c.usable[0] && c.usable[1]) << "an address that is unaligned or not writable memory";
      // This counts the parameters that carry an address, for the check after the loop.
      addresses += (SendMessageARecorder::AddressWords(c.msg, 0) ? 1 : 0) +
                   (SendMessageARecorder::AddressWords(c.msg, 1) ? 1 : 0);
      switch (c.msg) {
        case HOSTMSG_SET_CARET_POS:
        case HOSTMSG_SET_SCROLL_POS:
          EXPECT_EQ(Words(c.before[1], 2), Words(m.point));
          break;
        case HOSTMSG_GET_CARET_POS:
        case HOSTMSG_GET_SCROLL_POS:
        case HOSTMSG_GET_SEL_START:
        case HOSTMSG_GET_SEL_END:
          EXPECT_EQ(Words(c.after[1], 2), Words(m.point));
          break;
        // The host reads the point before answering and overwrites it in place with the converted
        // one.
        case HOSTMSG_LOGICAL_TO_VIEW:  // one point, converted in place
          EXPECT_EQ(c.wParam, static_cast<WPARAM>(c.lParam));
          EXPECT_EQ(Words(c.before[1], 2), Words(m.point));
          EXPECT_EQ(Words(c.after[1], 2), Words(m.point2));
          break;
        case HOSTMSG_SET_SELECTION:
          // The start point is carried in wParam and the end point in lParam.
          EXPECT_EQ(Words(c.before[0], 2), Words(m.point));
          EXPECT_EQ(Words(c.before[1], 2), Words(m.point2));
          break;
        case HOSTMSG_GET_LINE:
          // The three words of the record in wParam must be, in order, the buffer size, 1 and the
          // line number.
          EXPECT_EQ(Words(c.before[0], 3),
                    (std::vector<std::int32_t>{m.request.cchBuffer, 1, m.request.line}));
          break;
      }
    }
    // Each run must carry at least 4 address parameters, so that the layout checks above have run
    // at all.
    EXPECT_GE(addresses, 4) << "too few point or record messages to check";
  }
}

#if defined(__i386__)
// ---------------------------------------------------------------- stdcall

// Calls `function` with `count` 32-bit arguments pushed right to left, as the
// host pushes them, keeps its answer in *result and returns how many bytes
// of arguments the callee left on the stack: 0 for stdcall, 4 * count for
// cdecl. The stack pointer is put back either way, so a wrong convention
// fails the test instead of crashing it.
extern "C" int StackLeftByCall(const void* function, const std::uint32_t* args, int count,
                               std::uint32_t* result);
// The routine saves ebp, esi and edi and keeps the stack pointer in edi before pushing. It pushes
// args from last to first, so args[0] ends up on top. After the call it reloads `result`, since
// ecx does not survive the call, and returns edi minus esp. Reloading esp from edi undoes whatever
// the callee left. A stdcall callee given 2 arguments pops 8 bytes, giving 0; a cdecl callee
// leaves 8. The leading underscore is the i686 Windows C symbol name.
asm(R"(
    .text
    .globl _StackLeftByCall
_StackLeftByCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %edi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %edi, %eax
    subl %esp, %eax
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

// This truncates a pointer to 32 bits, which loses nothing in this i386-only block.
std::uint32_t Arg(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// Each export is called with exactly the arguments the host pushes, and every one must leave the
// stack as it found it.
TEST_F(CommandTest, EveryExportRemovesItsOwnArgumentsFromTheStack) {
  int status = 0;
  char name[32] = {};
  const std::uint32_t editor = Arg(window.Handle());
  const struct {
    const char* name;
    std::vector<std::uint32_t> args;
    std::optional<std::uint32_t> result;
  } calls[] = {
      {"OnCommand", {editor}, std::nullopt},
      {"QueryStatus", {editor, Arg(&status)}, 0xFFFFFFFFu},
      {"OnEvents", {editor, 0x400, 7}, std::nullopt},
      {"GetMenuTextID", {}, 1u},
      {"GetStatusMessageID", {}, 2u},
      {"GetBitmapID", {}, 101u},
      {"PlugInProc", {editor, 2306, sizeof name, Arg(name)}, 17u},
  };
  // The keys are armed once, before the loop. OnCommand is the only call that opens a menu, and
  // Escape closes it.
  window.PressInMenu({VK_ESCAPE});
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    const void* function = reinterpret_cast<const void*>(GetProcAddress(library.Module(), call.name));
    ASSERT_NE(function, nullptr);
    std::uint32_t result = 0;
    EXPECT_EQ(StackLeftByCall(function, call.args.data(), static_cast<int>(call.args.size()), &result), 0)
        << "bytes of arguments left on the stack";
    // OnCommand and OnEvents return nothing, so their result word is not compared.
    if (call.result) {
      EXPECT_EQ(result, *call.result);
    }
  }
  EXPECT_EQ(window.MenusSeen(), 1);
  // PlugInProc was given the full 32-byte buffer, so the whole name must be there.
  EXPECT_STREQ(name, "Gapwright Control");
}
#endif

}  // namespace
