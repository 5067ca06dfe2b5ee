// What the tool asks of a file's state, apart from how the system tells it:
// its kind, its size, which file it is and when it was last written. Input
// and output decide from this, so that another system's side only has to
// fill it in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace cli {

enum class TFileKind { Regular, Folder, Other };

// Invariant: size is the length the system tells (0 for most non-regular files).
struct TFileState {
  TFileKind kind = TFileKind::Other;
  std::int64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
};

// The state a stat call gave.
TFileState StateFrom(const struct stat& st);

// fd's state; nothing when the system cannot tell it.
std::optional<TFileState> StateOf(int fd);

// The state of the file at path, through symbolic links; nothing when it
// cannot be told.
std::optional<TFileState> StateOfPath(const std::string& path);

// Whether a and b are one file.
bool SameFile(const TFileState& a, const TFileState& b);
// Whether two looks at a file see the same file with the same size and
// modification time: if not, it changed in between.
bool SameState(const TFileState& a, const TFileState& b);

// Where fd reads next; nothing when it cannot seek (a pipe, a terminal).
std::optional<std::int64_t> PositionOf(int fd);

// An open descriptor for reading the file, which must not be a folder;
// state gets its state. Throws std::system_error naming what failed.
int OpenForReading(const std::string& path, TFileState& state);

// Whether the length of the file open on fd, whose state is state, is
// known: a regular file, not empty, kept on a disk (not made up by the
// kernel as it is read). Anything else is read to its end as a stream.
bool SizeKnown(int fd, const TFileState& state);

}  // namespace cli
