/*
 * Wraps Windows file handles: an owning handle type, reads and writes in bounded chunks, opening a
 * file for shared reading, and the state of an open file. StateOf fills a TWindowsFileState from
 * the handle and falls back to StateWithoutVolume when GetFileInformationByHandle fails. SameFile
 * and SameState compare two such states, telling whether input and output are one file or whether
 * a file changed between two looks.
 */
#include "support/WindowsFile.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/BackgroundSync.h"
#include "support/WindowsText.h"

namespace cli {
namespace {

// ReadFile and WriteFile take at most 4 GiB less one at a time.
DWORD Chunk(std::size_t size) { return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)); }

// Wine gives a file handed over from Linux (a redirected standard output)
// no volume: what there is of its state comes from calls that need none,
// and its identity is its file identifier alone (volume 0).
TWindowsFileState StateWithoutVolume(void* handle, TWindowsFileState state) {
  FILE_ID_INFO id{};
  FILE_STANDARD_INFO standard{};
  FILE_BASIC_INFO basic{};
  // All three queries must succeed, or the call throws "cannot stat".
  if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    ThrowLastError("cannot stat");
  }
  // This serial number may be 0, which SameFile takes to match any volume.
  state.volume = id.VolumeSerialNumber;
  std::memcpy(state.index.data(), id.FileId.Identifier, sizeof id.FileId.Identifier);
  state.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  state.lastWrite = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
  state.folder = standard.Directory != 0;
  state.readOnly = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  state.links = standard.NumberOfLinks;
  return state;
}

}  // namespace

// INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is kept as null, so Get() == nullptr
// is the only failure test callers need.
TFileHandle::TFileHandle(void* handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}

TFileHandle::~TFileHandle() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

void TFileHandle::Reset(void* handle) {
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void TFileHandle::Close() {
  // handle_ is cleared before closing, so even a failed close leaves nothing for the destructor to
  // close again.
  void* const handle = handle_;
  handle_ = nullptr;
  if (handle != nullptr && !CloseHandle(handle)) ThrowLastError("cannot close");
}

TWindowsFileState StateOf(void* handle) {
  TWindowsFileState state;
  // GetFileType returns FILE_TYPE_UNKNOWN both for an unknown type and for a failure; clearing the
  // last error first tells the two apart.
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) ThrowLastError("cannot stat");
  // Pipes, the console and character devices keep the default state, with disk false.
  if (type != FILE_TYPE_DISK) return state;
  state.disk = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return StateWithoutVolume(handle, state);
  state.volume = info.dwVolumeSerialNumber;
  // The 64-bit index fills the first 8 bytes of index and the rest stay 0: high 1 and low 2 give
  // 0x0000000100000002.
  const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  std::memcpy(state.index.data(), &index, sizeof index);
  // ReFS's identifiers are 128 bits: the 64-bit index may repeat there.
  FILE_ID_INFO id{};
  // Where the 128-bit identifier is available it replaces the widened index; otherwise the widened
  // index stays.
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    state.volume = id.VolumeSerialNumber;
    std::memcpy(state.index.data(), id.FileId.Identifier, sizeof id.FileId.Identifier);
  }
  state.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  state.lastWrite = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  state.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  state.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  state.links = info.nNumberOfLinks;
  return state;
}

bool SameFile(const TWindowsFileState& a, const TWindowsFileState& b) {
  // A volume of 0 on either side matches any volume, so a state from StateWithoutVolume is
  // compared by identifier alone.
  const bool volumes = a.volume == b.volume || a.volume == 0 || b.volume == 0;
  // disk false on either side gives false, so two pipes never count as one file.
  return a.disk && b.disk && volumes && a.index == b.index;
}

bool SameState(const TWindowsFileState& a, const TWindowsFileState& b) {
  return SameFile(a, b) && a.size == b.size && a.lastWrite == b.lastWrite;
}

std::size_t ReadSome(void* handle, char* into, std::size_t size) {
  DWORD got = 0;
  // A successful read may return fewer bytes than asked; 0 means the end of the input.
  if (ReadFile(handle, into, Chunk(size), &got, nullptr)) return got;
  if (GetLastError() == ERROR_BROKEN_PIPE) return 0;  // the writer is done
  ThrowLastError("cannot read");
}

std::size_t ReadAt(void* handle, char* into, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    // The offset goes in two 32-bit halves: 0x100000010 gives OffsetHigh 1 and Offset 0x10.
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, into + done, Chunk(size - done), &got, &at)) {
      // A read at or past the end fails with ERROR_HANDLE_EOF; the loop ends with fewer bytes than
      // asked.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      ThrowLastError("cannot read");
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void WriteAll(void* handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    // WriteFile may put fewer bytes than given; the loop goes on with the rest.
    if (!WriteFile(handle, bytes.data(), Chunk(bytes.size()), &put, nullptr)) ThrowLastError("cannot write");
    bytes.remove_prefix(put);
  }
}

void* OpenForReading(const std::string& path, TWindowsFileState& state) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is told as one.
  TFileHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file.Get() == nullptr) ThrowLastError("cannot open");
  // If StateOf throws, the handle is closed by file's destructor.
  state = StateOf(file.Get());
  // EISDIR in the generic category gives the message "Is a directory", as on Linux.
  if (state.folder) throw std::system_error(EISDIR, std::generic_category(), "cannot read");
  // The caller owns the handle only after every check has passed.
  return file.Release();
}

int SyncData(void* handle) {
  // Reports an errno value instead of throwing: 0 on success.
  if (FlushFileBuffers(handle)) return 0;
  const DWORD error = GetLastError();
  // A pipe or the console: nothing to put on a disk.
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_HANDLE) return EINVAL;
  // Any other failure is EIO.
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
}

}  // namespace cli
