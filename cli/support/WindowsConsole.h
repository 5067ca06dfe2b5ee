// Windows only: the standard streams as bytes, and messages that people
// can read whatever their console's code page.
#pragma once

#include <string_view>

namespace cli {

// The C runtime's standard input, output and error in binary mode: no CR
// LF made of LF, no end at Ctrl+Z. The tool's own reads and writes go
// through handles, which have no text mode; this covers what goes through
// the C runtime.
void BinaryStandardStreams();

// Writes a message (UTF-8) to handle: to a console with WriteConsoleW,
// whatever its code page; to a file or pipe in the console's output code
// page (chcp), the ANSI code page when the process has no console, with
// "?" for characters the page lacks. Throws std::system_error.
void WriteMessage(void* handle, std::string_view utf8);

}  // namespace cli
