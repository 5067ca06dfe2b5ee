// Windows only: files by handle, read and written as bytes (no text mode),
// the Windows side of Descriptor.h. Failures throw std::system_error whose
// text says what failed, as on Linux (WindowsText.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/WindowsFileState.h"

namespace cli {

// Owns one open handle. Invariant: handle_ is null or open (never
// INVALID_HANDLE_VALUE, which the constructor takes for null).
class TFileHandle {
 public:
  explicit TFileHandle(void* handle = nullptr);
  ~TFileHandle();
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  void* Get() const { return handle_; }
  // Hands the handle over to the caller.
  void* Release() {
    void* const handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  // Closes the handle held, if any, and takes this one.
  void Reset(void* handle);
  // Closes now, reporting a failure.
  void Close();

 private:
  void* handle_;
};

// Up to size bytes from the handle's position; fewer only at the end of its
// input (a pipe whose writer closed it ends there too).
std::size_t ReadSome(void* handle, char* into, std::size_t size);
// Up to size bytes at offset; fewer only at the end of the file. Unlike
// pread, this moves the handle's position past what was read (Windows does
// so for a handle opened without FILE_FLAG_OVERLAPPED), and reads on one
// such handle from several threads take turns: threads reading parts at
// once each need a handle of their own.
std::size_t ReadAt(void* handle, char* into, std::size_t size, std::uint64_t offset);
void WriteAll(void* handle, std::string_view bytes);

// The file (UTF-8 path, any length) opened for reading; others may read,
// write, rename and delete it meanwhile, as on Linux. Folders are refused
// ("Is a directory"). state gets its state.
void* OpenForReading(const std::string& path, TWindowsFileState& state);

}  // namespace cli
