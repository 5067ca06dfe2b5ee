#include "input/Input.h"

#include <unistd.h>

#include <stdexcept>

#include "input/FileInput.h"
#include "input/Sinks.h"
#include "input/StreamInput.h"
#include "support/AtomicRewrite.h"
#include "support/TempFile.h"

namespace cli {
namespace {

// The plan's way of reading: a file whose length is known in parts or held
// whole (from where standard input stands), anything else as a stream.
TEdited Edit(const TInput& input, const TInputOptions& options, TBufferedSink& sink) {
  TEdited edited;
  const int fd = input.Fd();
  const std::optional<TFileState>& state = input.State();
  const std::optional<std::int64_t> at = state && SizeKnown(fd, *state) ? input.Position() : std::nullopt;
  if (at && *at < state->size) {
    edited.changed = EditFile(fd, *at, *state, options, sink, edited.detected);
  } else {
    edited.changed = EditStream(fd, options, sink);
  }
  return edited;
}

}  // namespace

TInput TInput::Standard() { return TInput(STDIN_FILENO, StateOf(STDIN_FILENO), -1); }

TInput TInput::Named(const std::string& path) {
  TFileState state;
  const int fd = OpenForReading(path, state);
  return TInput(fd, state, fd);
}

std::optional<TFileState> OutputFileState() {
  const std::optional<TFileState> state = StateOf(STDOUT_FILENO);
  if (!state || state->kind != TFileKind::Regular) return std::nullopt;
  return state;
}

void RefuseOutputAsInput(const TInput& input, const std::optional<TFileState>& output) {
  if (output && input.State() && SameFile(*input.State(), *output)) {
    throw std::runtime_error("input file is output file; nothing written");
  }
}

TEdited EditToOutput(const TInput& input, const TInputOptions& options) {
  if (options.check) {
    TCheckSink sink;
    return Edit(input, options, sink);
  }
  TOutputSink sink;
  return Edit(input, options, sink);
}

std::unique_ptr<TTempFile> EditInPlace(const TRewritableFile& file, const TInputOptions& options) {
  TFileRewrite rewrite(file);
  TRewriteSink sink(rewrite);
  std::string detected;
  // A rewritable file is a regular file kept on a disk: its length is known.
  if (!EditFile(file.Fd(), 0, file.FileState(), options, sink, detected)) return nullptr;
  sink.Drain();
  // Output that only ends early is the file's start.
  if (!rewrite.Started()) rewrite.Start(sink.Taken());
  return rewrite.Finish();
}

}  // namespace cli
