// The Windows side of Descriptor.h: the C runtime's descriptors (binary,
// opened from handles with _open_osfhandle), read and written through their
// handles (WindowsFile.h).
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "support/Descriptor.h"
#include "support/Pieces.h"
#include "support/WindowsFile.h"

namespace cli {
namespace {

void* HandleOf(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) throw std::system_error(EBADF, std::generic_category(), "cannot read");
  return reinterpret_cast<void*>(handle);
}

}  // namespace

void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

TFileDescriptor::~TFileDescriptor() {
  if (fd_ >= 0) _close(fd_);
}

void TFileDescriptor::Close() {
  const int fd = Release();
  if (fd >= 0 && _close(fd) != 0) ThrowErrno("cannot close");
}

std::string ReadAll(int fd) {
  std::string all;
  for (char buffer[1 << 16];;) {
    const std::size_t got = ReadSome(fd, buffer, sizeof buffer);
    if (got == 0) return all;
    all.append(buffer, got);
  }
}

std::size_t ReadSome(int fd, char* into, std::size_t size) { return ReadSome(HandleOf(fd), into, size); }

std::size_t ReadAt(int fd, char* into, std::size_t size, off_t offset) {
  return ReadAt(HandleOf(fd), into, size, static_cast<std::uint64_t>(offset));
}

void WriteAll(int fd, std::string_view bytes) { WriteAll(HandleOf(fd), bytes); }

// Windows has no gathered write for files and pipes: short pieces are
// gathered into one write, long ones written as they are.
void WriteAllPieces(int fd, iovec* pieces, std::size_t count) {
  constexpr std::size_t kLong = std::size_t{64} << 10;
  void* const handle = HandleOf(fd);
  std::string gathered;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view piece(static_cast<const char*>(pieces[k].iov_base), pieces[k].iov_len);
    pieces[k].iov_len = 0;
    if (piece.size() < kLong && gathered.size() + piece.size() <= 16 * kLong) {
      gathered += piece;
      continue;
    }
    WriteAll(handle, gathered);
    gathered.clear();
    if (piece.size() < kLong) {
      gathered = piece;
    } else {
      WriteAll(handle, piece);
    }
  }
  WriteAll(handle, gathered);
}

}  // namespace cli
