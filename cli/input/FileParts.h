// A large regular file checked and edited on several threads, part by part.
// Parts are cut where the forward walk carries nothing over: just after an
// LF that ends a line holding a byte above 0x20. There no run of blank lines
// is open, no line is half sent and no CR waits for its LF, so a new walk
// from the cut gives what the walk from the text's start gives.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "edit/Operation.h"
#include "edit/StreamSink.h"
#include "encoding/ByteCheck.h"

namespace cli {

// Sizes of the work: parts are about `part` bytes; a cut is looked for in
// the first `window` bytes from each multiple of `part`.
struct TPartSizes {
  std::size_t part = std::size_t{1} << 18;
  std::size_t window = std::size_t{1} << 16;
};

// Where in bytes a walk may start afresh: the first offset after an LF whose
// whole line lies in bytes and holds a byte above 0x20; npos when none does.
std::size_t FirstCut(std::string_view bytes);

// Whether the bytes of fd in [from, end) check out with checker, checked in
// parts on up to `threads` threads. Parts start where no character goes on
// from the byte before, so the whole is well formed exactly when each part is.
bool CheckInParts(int fd, off_t from, off_t end, const TByteChecker& checker, unsigned threads,
                  TPartSizes sizes = {});

// The starts of the parts of [from, end): from, then each cut found; the
// last part runs to end. Looking stops where a part grows longer than
// EvenParts allows (text with nowhere to cut is not read through).
std::vector<off_t> CutIntoParts(int fd, off_t from, off_t end, TPartSizes sizes = {});

// Whether no part is longer than four times sizes.part: the memory of the
// parts in flight stays small.
bool EvenParts(const std::vector<off_t>& starts, off_t end, TPartSizes sizes = {});

// Edits the UTF-8 text of fd in [starts[0], end), already checked, on up to
// `threads` threads, and hands the result to sink in order (from this
// thread; Flush after each part). Returns whether the text changed; with
// stopAtChange, as soon as a part changes. Throws TChangedWhileRead when a
// part reads short.
bool EditInParts(int fd, const std::vector<off_t>& starts, off_t end, const TOperation& op, TStreamSink& sink,
                 unsigned threads, bool stopAtChange = false, TPartSizes sizes = {});

}  // namespace cli
