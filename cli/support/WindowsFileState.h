// Windows only: what the tool compares of a file, taken from its handle.
#pragma once

#include <array>
#include <cstdint>

namespace cli {

// A file's identity, size and last write. Invariant: for a file on a disk,
// volume and index name one file while it exists: the volume's serial
// number and the file's 128-bit identifier on it (the 64-bit index widened
// where the file system has no other), never a name; volume 0 where the
// system tells none (Wine, for a file handed over from Linux). Anything
// else (a pipe, the console, NUL) has no identity and all fields but disk
// are 0.
struct TWindowsFileState {
  std::uint64_t volume = 0;
  std::array<std::uint8_t, 16> index{};
  std::uint64_t size = 0;
  std::uint64_t lastWrite = 0;  // 100 ns units
  bool disk = false;
  std::uint32_t links = 1;
  bool folder = false;
  bool readOnly = false;
};

// The state of the open file; throws std::system_error.
TWindowsFileState StateOf(void* handle);

// The same state as the tool's other layers take it (FileState.h).
struct TFileState;
TFileState PortableState(const TWindowsFileState& state);

// Whether a and b are one file on a disk (volume and index): "input file
// is output file". Pipes, the console and NUL are never the same file.
bool SameFile(const TWindowsFileState& a, const TWindowsFileState& b);
// Whether two looks at a file see it unchanged: same file, size and last write.
bool SameState(const TWindowsFileState& a, const TWindowsFileState& b);

}  // namespace cli
