// A regular file edited on several threads, read in pieces that each start
// after a non-blank line, so that no run of blank lines is ever cut.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>

#include "ByteChecker.h"
#include "Operation.h"
#include "StreamSink.h"

namespace cli {

// The first piece boundary at or after x in [start, size): the end of the
// line holding the first byte above 0x20 at or after x (start when x is
// start, size when there is none). Non-decreasing in x.
off_t CutAt(int fd, off_t x, off_t start, off_t size);

// Checks [start, size) with checker on `threads` threads: whether it all checks out.
bool CheckPieces(int fd, off_t start, off_t size, const TByteChecker& checker, unsigned threads);

// Edits [start, size) of fd, pieces of about pieceSize bytes on `threads`
// threads at a time, to sink in order; returns whether anything changed.
// The bytes must be whole characters, checked before.
bool EditPieces(int fd, off_t start, off_t size, const TOperation& op, TStreamSink& sink, unsigned threads,
                std::size_t pieceSize);

}  // namespace cli
