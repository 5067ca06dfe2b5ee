// Inputs read as a stream (pipes, FIFOs, terminals, files whose length the
// kernel does not tell): output appears as the input's lines complete, in
// bounded memory.
#pragma once

#include "edit/TextEdit.h"
#include "input/InputOptions.h"

namespace cli {

// Edits everything left on fd to standard output (with check: nowhere).
// UTF-8, with or without a byte-order mark, and UTF-16 (by its mark or by
// request, edited as stored) stream; other encodings are read whole. Returns whether the text changed. Throws on failure, after
// what was written before.
bool EditStream(int fd, const TInputOptions& options, const TTextEdit& edit);

}  // namespace cli
