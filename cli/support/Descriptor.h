// File descriptors and the reads and writes on them. Failures throw
// std::system_error whose text says what failed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

struct iovec;
#include "support/ChangedWhileRead.h"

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

[[noreturn]] void ThrowErrno(const std::string& what);

// Whether two looks at a file see the same file with the same size and
// modification time: if not, it changed in between (TChangedWhileRead).
bool SameState(const struct stat& a, const struct stat& b);

// Whether a and b are one file (device and inode).
bool SameFile(const struct stat& a, const struct stat& b);

// Everything left to read on fd.
std::string ReadAll(int fd);
// Up to size bytes from fd's offset; fewer only at the end of its input.
std::size_t ReadSome(int fd, char* into, std::size_t size);
// Up to size bytes at offset (fewer only at the end of the file).
std::size_t ReadAt(int fd, char* into, std::size_t size, off_t offset);
void WriteAll(int fd, std::string_view bytes);
// All the pieces, in order, with as few writev calls as the system allows;
// the pieces are used up.
void WriteAllPieces(int fd, iovec* pieces, std::size_t count);

// An open descriptor for reading the file, which must not be a folder; st
// gets its state.
int OpenForReading(const std::string& path, struct stat& st);

// Whether fd, whose state is st, is a file the kernel makes up as it is
// read (those of /proc and /sys): its size, 0 or a page, is not its length.
// The last file system found on a disk is remembered.
bool MadeUpByKernel(int fd, const struct stat& st);

}  // namespace cli
