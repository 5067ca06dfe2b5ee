// One input, edited by one plan: the encoding (asked, else the byte-order
// mark, else the bytes), the way it is read (as a stream, held whole, in
// parts, in parts on threads) and the sink (standard output, the rewrite of
// -i, nothing for --check) are decided here, once, from the descriptor, its
// state and the options; the edit then feeds one sink.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "input/InputOptions.h"
#include "support/Descriptor.h"
#include "support/FileState.h"

namespace cli {

class TRewritableFile;
class TTempFile;

// An input open for reading: standard input, or a named file. Invariant:
// fd_ is open; owned_ holds it for a named file.
class TInput {
 public:
  static TInput Standard();
  // Throws std::system_error naming what failed.
  static TInput Named(const std::string& path);

  int Fd() const { return fd_; }
  // Its state when opened; nothing when the system cannot tell (read as a stream).
  const std::optional<TFileState>& State() const { return state_; }
  // Where reading starts: a named file was just opened at its start,
  // standard input stands where the caller left it (nothing: it cannot seek).
  std::optional<std::int64_t> Position() const { return owned_.Get() >= 0 ? 0 : PositionOf(fd_); }

 private:
  TInput(int fd, std::optional<TFileState> state, int owned) : fd_(fd), state_(state), owned_(owned) {}
  int fd_;
  std::optional<TFileState> state_;
  TFileDescriptor owned_;
};

// What editing an input gave.
struct TEdited {
  bool changed = false;
  // cp932 or EUC-JP when the bytes told (--check notes it): empty else.
  std::string detected;
};

// Standard output's state when it is a regular file: an input that is the
// same file would read back what the run writes, and grow without end.
std::optional<TFileState> OutputFileState();
// Throws when input is that file.
void RefuseOutputAsInput(const TInput& input, const std::optional<TFileState>& output);

// Edits input to standard output, or with options.check nowhere. Throws on
// failure: TOutputFailed when standard output failed, else what the input
// did wrong, after what a stream wrote before.
TEdited EditToOutput(const TInput& input, const TInputOptions& options);

// -i: the file's edited text in a temporary file beside it, written in full
// and ready to be renamed over it; nothing when the text does not change.
std::unique_ptr<TTempFile> EditInPlace(const TRewritableFile& file, const TInputOptions& options);

}  // namespace cli
