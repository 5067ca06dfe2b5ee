// Inputs that are not regular files (pipes, FIFOs, terminals) edited as a
// stream: output appears as the input's lines complete, in bounded memory.
#pragma once

#include <optional>
#include <string>

#include "Runner.h"
#include "StreamSink.h"
#include "TextEdit.h"

namespace cli {

// Whether fd is read as a stream: anything but a regular file.
bool IsStreamInput(int fd);

// Edits everything left on fd to standard output (with check: lists
// displayName instead when the text would change). UTF-8, with or without a
// byte-order mark, streams; other encodings are read whole. Returns whether
// the text changed. Throws on failure, after what was written before.
bool EditStream(int fd, const std::string& displayName, const TRunOptions& options, const TTextEdit& edit);

// A regular file (UTF-8, read from its start) edited to standard output in
// parts read one after the other, after a first pass has checked all of it:
// reads stay in the caches, where a mapping of the whole file does not.
// Nothing when the file takes the whole-text path (another encoding, a
// fault to report, a descriptor not at the start).
std::optional<bool> EditFileInParts(int fd, const std::string& displayName, const TRunOptions& options);
// The same, the result to sink (which takes each piece before Flush returns).
std::optional<bool> EditFileInParts(int fd, const TRunOptions& options, TStreamSink& sink);

}  // namespace cli
