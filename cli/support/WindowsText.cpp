/*
 * Converts text between UTF-8 and the UTF-16 that Windows' wide calls use, turns paths into full
 * long-path forms, and turns GetLastError codes into std::system_error. ThrowLastError maps common
 * codes to errno values in the generic category, so that messages read as on Linux. Other codes go
 * to TWindowsCategory, whose message comes from FormatMessageW on a single line.
 */
#include "support/WindowsText.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <stdexcept>
#include <system_error>

namespace cli {
namespace {

// The failures a user meets every day, as the C library numbers them.
int ErrnoOf(DWORD error) {
  // Codes not listed give 0, which ThrowLastError takes as "no C library number".
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    // A bad name or an unreachable network path is reported as "No such file or directory" too.
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return 0;
  }
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  // An empty input returns early: MultiByteToWideChar fails on a length of 0, which would
  // otherwise read as bytes that are not UTF-8.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // MB_ERR_INVALID_CHARS makes invalid bytes fail the call rather than be replaced.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length == 0) throw std::invalid_argument("not UTF-8: " + std::string(utf8));
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  // An empty input returns early, because WideCharToMultiByte fails on a length of 0.
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring WidePath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // With no buffer, GetFullPathNameW returns the size including the terminating null. For example,
  // "a.txt" in C:\w needs 11. The second call returns 10, the length without the null, and resize
  // trims to that.
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // If the path cannot be made full, it is passed on as given.
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  // "X:\..." and "\\server\share\...": anything else is a device.
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  // "\\server\share\f" becomes "\\?\UNC\server\share\f".
  if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\.\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

// Windows' own words for its errors, in the user's language, as one line:
// FormatMessageW ends them with CR LF, which a message must not carry.
class TWindowsCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int error) const override {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // On failure length is 0, so words stays empty and the text falls back to "Windows error " and
    // the number.
    std::wstring words(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) words.pop_back();
    return words.empty() ? "Windows error " + std::to_string(error) : Utf8FromWide(words);
  }
};

const std::error_category& WindowsCategory() {
  // One instance is built on first use and shared; error codes compare categories by address.
  static const TWindowsCategory category;
  return category;
}

void ThrowLastError(const std::string& what) {
  // The code is read first, before any other call can change it.
  const DWORD error = GetLastError();
  // Only codes that ErrnoOf maps give a nonzero number.
  if (const int number = ErrnoOf(error)) throw std::system_error(number, std::generic_category(), what);
  throw std::system_error(static_cast<int>(error), WindowsCategory(), what);
}

}  // namespace cli
