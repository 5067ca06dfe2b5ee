// Windows only: the standard streams as bytes, and messages that people
// can read whatever their console's code page.
#pragma once

#include <streambuf>
#include <string>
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

// The text in the console's output code page, the ANSI code page when the
// process has no console; "?" for characters the page lacks.
std::string InConsolePage(std::wstring_view wide);

// The messages of a std::ostream, each line written with WriteMessage once
// it is whole (a character cut between two writes would turn into two
// wrong ones). Invariant: line_ holds what came after the last line end
// written; a flush or the destructor writes it too.
class TMessageBuffer : public std::streambuf {
 public:
  explicit TMessageBuffer(void* handle) : handle_(handle) {}
  ~TMessageBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int sync() override;

 private:
  bool WriteWholeLines();

  void* handle_;
  std::string line_;
};

}  // namespace cli
