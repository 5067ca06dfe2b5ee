#include "support/WindowsConsole.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "support/WindowsFile.h"
#include "support/WindowsText.h"

namespace cli {

void BinaryStandardStreams() {
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

void WriteMessage(void* handle, std::string_view utf8) {
  std::wstring wide;
  try {
    wide = WideFromUtf8(utf8);
  } catch (const std::invalid_argument&) {
    // A file name that is not UTF-8 in a message: its bytes as they are.
    WriteAll(handle, utf8);
    return;
  }
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    for (std::wstring_view rest = wide; !rest.empty();) {
      DWORD put = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
      if (!WriteConsoleW(handle, rest.data(), chunk, &put, nullptr) || put == 0) ThrowLastError("cannot write");
      rest.remove_prefix(put);
    }
    return;
  }
  const UINT console = GetConsoleOutputCP();
  const UINT page = console != 0 ? console : GetACP();
  if (page == CP_UTF8) return WriteAll(handle, utf8);
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(page, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  WriteAll(handle, bytes);
}

}  // namespace cli
