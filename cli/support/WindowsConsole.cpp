/*
 * Turns UTF-8 messages into text that a console, file or pipe can show, and buffers a stream's
 * output so that only whole lines reach the writer. WriteMessage writes wide text to a console,
 * and otherwise the bytes in a code page from InConsolePage. ListedText does that conversion
 * without writing. TMessageBuffer gathers bytes in line_, writes everything up to the last line
 * end after each put, and writes the rest on sync or destruction.
 */
#include "support/WindowsConsole.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/ListedText.h"
#include "support/WindowsFile.h"
#include "support/WindowsText.h"

namespace cli {

void BinaryStandardStreams() {
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

void WriteMessage(void* handle, std::string_view utf8) {
  std::wstring wide;
  try {
    // WideFromUtf8 throws std::invalid_argument for bytes that are not UTF-8, which sends them
    // down the raw path below.
    wide = WideFromUtf8(utf8);
  } catch (const std::invalid_argument&) {
    // A file name that is not UTF-8 in a message: its bytes as they are.
    WriteAll(handle, utf8);
    return;
  }
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle, so a file or pipe falls through to the code
  // page conversion at the end.
  if (GetConsoleMode(handle, &mode)) {
    for (std::wstring_view rest = wide; !rest.empty();) {
      DWORD put = 0;
      // At most 8192 UTF-16 units per call; the loop drops what WriteConsoleW reports written, and
      // a report of 0 counts as a failure so that the loop cannot spin.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
      if (!WriteConsoleW(handle, rest.data(), chunk, &put, nullptr) || put == 0) ThrowLastError("cannot write");
      rest.remove_prefix(put);
    }
    return;
  }
  WriteAll(handle, InConsolePage(wide));
}

std::string InConsolePage(std::wstring_view wide) {
  const UINT console = GetConsoleOutputCP();
  // GetConsoleOutputCP gives 0 when the process has no console.
  const UINT page = console != 0 ? console : GetACP();
  const int size = static_cast<int>(wide.size());
  // The first call, with no buffer, only measures; the second fills a string of that length.
  const int length = WideCharToMultiByte(page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(page, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::string ListedText(std::string_view utf8) {
  try {
    return InConsolePage(WideFromUtf8(utf8));
  } catch (const std::invalid_argument&) {
    return std::string(utf8);  // a name that is not UTF-8: its bytes as they are
  }
}

TMessageBuffer::~TMessageBuffer() { sync(); }

TMessageBuffer::int_type TMessageBuffer::overflow(int_type c) {
  // An end-of-file value asks for no character and succeeds; a real one goes through xsputn so
  // that it joins line_ like any block.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TMessageBuffer::xsputn(const char* text, std::streamsize size) {
  line_.append(text, static_cast<std::size_t>(size));
  // Returning 0 tells the stream nothing was taken, although the text stays in line_.
  return WriteWholeLines() ? size : 0;
}

int TMessageBuffer::sync() {
  // Whole lines go first, then the unterminated rest: "a\nb" writes "a\n", then "b".
  if (!WriteWholeLines()) return -1;
  if (line_.empty()) return 0;
  try {
    WriteMessage(handle_, line_);
  } catch (const std::system_error&) {
    return -1;
  }
  line_.clear();
  return 0;
}

bool TMessageBuffer::WriteWholeLines() {
  // The last line end splits the text: "x\ny\nz" writes "x\ny\n" in one call and keeps "z".
  const std::size_t end = line_.rfind('\n');
  if (end == std::string::npos) return true;
  try {
    WriteMessage(handle_, std::string_view(line_).substr(0, end + 1));
  } catch (const std::system_error&) {
    return false;
  }
  // Erased only after the write succeeded, so a failed write leaves the text in line_.
  line_.erase(0, end + 1);
  return true;
}

}  // namespace cli
