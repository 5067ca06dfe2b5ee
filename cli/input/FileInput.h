// A regular file whose length is known, edited from `start` (0 for a named
// file; standard input may stand further in) to the size it had when opened.
// Bytes appended meanwhile are never read.
#pragma once

#include <cstdint>
#include <string>

#include "input/InputOptions.h"
#include "input/Sinks.h"
#include "support/FileState.h"

namespace cli {

// Small files and those in encodings not edited in parts are read once and
// held; the others are checked (their encoding detected) in parts, on
// threads from kThreadedSize, and then edited in parts, read again, so that
// nothing goes out for a text that does not decode. Returns whether the
// text changed; detected gets cp932 or EUC-JP when the bytes told.
bool EditFile(int fd, std::int64_t start, const TFileState& opened, const TInputOptions& options,
              TBufferedSink& sink, std::string& detected);

}  // namespace cli
