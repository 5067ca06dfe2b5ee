// Reading whole files and replacing them atomically. Failures throw
// std::system_error whose text says what failed.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace cli {

// Owns one open file descriptor. Invariant: fd_ is -1 or open.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd = -1) : fd_(fd) {}
  ~TFileDescriptor();
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;

  int Get() const { return fd_; }
  // Hands the descriptor over to the caller.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now, reporting a failure (a late write error shows up here).
  void Close();

 private:
  int fd_;
};

// Everything left to read on fd.
std::string ReadAll(int fd);
void WriteAll(int fd, std::string_view bytes);

// An open descriptor for reading the file, which must not be a folder.
int OpenForReading(const std::string& path);

// Replaces the file's contents with bytes through a temporary file in the
// same folder, renamed over it; the file keeps its permissions (and, where
// allowed, its owner). A symbolic link stays and its target is replaced.
// On any failure the file is as it was and the temporary file is gone.
void ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace cli
