// The Windows side of FileState.h: a file's identity is its volume and its
// file identifier (WindowsFileState.h), never the C runtime's st_ino, which
// is 0 for every file; descriptors are the C runtime's, made from handles.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>
#include <system_error>

#include "support/FileState.h"
#include "support/WindowsFile.h"
#include "support/WindowsFileState.h"
#include "support/WindowsText.h"

namespace cli {
namespace {

void* HandleOf(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  return handle == -1 ? nullptr : reinterpret_cast<void*>(handle);
}

}  // namespace

TFileState PortableState(const TWindowsFileState& windows) {
  TFileState state;
  if (!windows.disk) return state;  // no identity: never the same file as another
  state.kind = windows.folder ? TFileKind::Folder : TFileKind::Regular;
  state.size = static_cast<std::int64_t>(windows.size);
  state.device = windows.volume;
  // NTFS's identifiers are its 64-bit index; ReFS's 128 bits are folded.
  std::uint64_t low = 0, high = 0;
  std::memcpy(&low, windows.index.data(), sizeof low);
  std::memcpy(&high, windows.index.data() + sizeof low, sizeof high);
  state.inode = low ^ high;
  // 100 ns since 1601: whole seconds and the nanoseconds past them.
  state.modifiedSeconds = static_cast<std::int64_t>(windows.lastWrite / 10'000'000);
  state.modifiedNanoseconds = static_cast<std::int64_t>(windows.lastWrite % 10'000'000) * 100;
  return state;
}

std::optional<TFileState> StateOf(int fd) {
  void* const handle = HandleOf(fd);
  if (handle == nullptr) return std::nullopt;
  try {
    return PortableState(StateOf(handle));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

std::optional<TFileState> StateOfPath(const std::string& path) {
  try {
    TWindowsFileState state;
    const TFileHandle file(OpenForReading(path, state));
    return PortableState(state);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Pipes, the console and NUL have no identity (inode 0); a device of 0 is
// a volume Windows did not tell (WindowsFileState.h).
bool SameFile(const TFileState& a, const TFileState& b) {
  const bool devices = a.device == b.device || a.device == 0 || b.device == 0;
  return a.inode != 0 && a.inode == b.inode && devices;
}

bool SameState(const TFileState& a, const TFileState& b) {
  return SameFile(a, b) && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds;
}

std::optional<std::int64_t> PositionOf(int fd) {
  void* const handle = HandleOf(fd);
  if (handle == nullptr || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER at{};
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT)) return std::nullopt;
  return at.QuadPart;
}

int OpenForReading(const std::string& path, TFileState& state) {
  TWindowsFileState windows;
  TFileHandle file(OpenForReading(path, windows));
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open");
  file.Release();
  state = PortableState(windows);
  return fd;
}

// Windows makes up no files as they are read: a regular file's size is its length.
bool SizeKnown(int, const TFileState& state) { return state.kind == TFileKind::Regular && state.size > 0; }

}  // namespace cli
