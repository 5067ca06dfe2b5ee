// Windows only: UTF-8 to and from the UTF-16 of Windows' wide calls, the
// paths those calls take, and their failures as the tool reports them.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Throws std::invalid_argument for bytes that are not UTF-8.
std::wstring WideFromUtf8(std::string_view utf8);
// Unpaired surrogates (a name Windows allows) become U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// The path as the wide file calls take it: a full path behind the prefix
// "\\?\" so that no length limit of 260 applies; devices (NUL, CON) and
// paths already prefixed stay as they are.
std::wstring WidePath(const std::string& path);

// Throws std::system_error for GetLastError(): the common failures take
// the C library's error numbers, so that messages read as on Linux ("No
// such file or directory"), the rest Windows' own text.
[[noreturn]] void ThrowLastError(const std::string& what);

}  // namespace cli
