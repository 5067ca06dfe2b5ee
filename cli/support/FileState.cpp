/*
 * Fills the system-independent TFileState from stat and fstat, then compares files, reports
 * positions and opens files through it, leaving the descriptor work to Descriptor.h.
 */
#include "support/FileState.h"

#include <sys/stat.h>
#include <unistd.h>

#include "support/Descriptor.h"

namespace cli {
TFileState StateFrom(const struct stat& st) {
  TFileState state;
  state.kind = S_ISREG(st.st_mode) ? TFileKind::Regular : S_ISDIR(st.st_mode) ? TFileKind::Folder : TFileKind::Other;
  state.size = st.st_size;
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.modifiedSeconds = st.st_mtim.tv_sec;
  state.modifiedNanoseconds = st.st_mtim.tv_nsec;
  return state;
}

std::optional<TFileState> StateOf(int fd) {
  struct stat st {};
  // A failing fstat gives no state rather than an error.
  if (fstat(fd, &st) != 0) return std::nullopt;
  return StateFrom(st);
}

std::optional<TFileState> StateOfPath(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return StateFrom(st);
}

bool SameFile(const TFileState& a, const TFileState& b) { return a.device == b.device && a.inode == b.inode; }

bool SameState(const TFileState& a, const TFileState& b) {
  return SameFile(a, b) && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds;
}

std::optional<std::int64_t> PositionOf(int fd) {
  // Seeking zero bytes from the current place reports the offset without moving it; descriptors
  // that cannot seek make lseek fail.
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return at;
}

int OpenForReading(const std::string& path, TFileState& state) {
  struct stat st {};
  const int fd = OpenForReading(path, st);
  state = StateFrom(st);
  return fd;
}

bool SizeKnown(int fd, const TFileState& state) {
  // An empty regular file counts as unknown, since files the kernel makes up often report size 0.
  if (state.kind != TFileKind::Regular || state.size <= 0) return false;
  struct stat st {};
  // Only st_dev is filled because MadeUpByKernel reads no other field; fd is what fstatfs looks
  // at.
  st.st_dev = state.device;
  return !MadeUpByKernel(fd, st);
}

}  // namespace cli
