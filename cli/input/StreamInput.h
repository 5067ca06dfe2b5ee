// Inputs read as a stream (pipes, FIFOs, terminals, files whose length the
// kernel does not tell): output appears as the input's lines complete, in
// bounded memory.
#pragma once

#include "input/InputOptions.h"
#include "input/Sinks.h"

namespace cli {

// Edits everything left on fd to sink. UTF-8 (by its mark or by request)
// and UTF-16 (edited as stored) stream. Without either, the stream is taken
// as ASCII, which reads alike in UTF-8, cp932 and EUC-JP, until its first
// byte above 0x7F: the encoding is detected on a stretch from there, and
// the stream goes on in it. cp932, EUC-JP and other encodings by request
// are read whole. Returns whether the text changed. Throws on failure,
// after what was written before.
bool EditStream(int fd, const TInputOptions& options, TBufferedSink& sink);

}  // namespace cli
