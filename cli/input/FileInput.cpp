#include "input/FileInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "encoding/ByteCheck.h"
#include "input/FileParts.h"
#include "input/OutputSinks.h"
#include "input/StreamEditor.h"
#include "lines/LineRangeStream.h"
#include "support/Descriptor.h"
#include "support/Threads.h"

namespace cli {
namespace {

// Regular files are read in parts of this size: there is no writer to wait for.
constexpr std::size_t kFileReadSize = std::size_t{1} << 19;
// Files from this size on are checked and edited on several threads.
constexpr off_t kThreadedSize = off_t{1} << 24;

// How much of a part to read at `at`: never past `end`, the size the file
// had when opened, so that bytes appended meanwhile are never read.
std::size_t PartAt(off_t at, off_t end) {
  return static_cast<std::size_t>(std::clamp<off_t>(end - at, 0, static_cast<off_t>(kFileReadSize)));
}

// Whether the file's bytes in [from, end) check out, read part by part.
bool FileChecks(int fd, off_t from, off_t end, const TByteChecker& checker) {
  // A small file takes a buffer of its size: zeroing a whole part costs a
  // small file more than checking it.
  std::vector<char> buffer(PartAt(from, end) + 4);
  std::size_t carried = 0;  // an unfinished character, moved to the front
  for (off_t at = from;;) {
    const std::size_t got = ReadAt(fd, buffer.data() + carried, std::min(buffer.size() - carried, PartAt(at, end)), at);
    at += static_cast<off_t>(got);
    const std::size_t have = carried + got;
    const TChunkCheck check = checker.Check(std::string_view(buffer.data(), have), got == 0);
    if (check.bad != kAllValid) return false;
    if (got == 0) return true;
    std::memmove(buffer.data(), buffer.data() + have - check.unfinished, check.unfinished);
    carried = check.unfinished;
  }
}

// The file's body, read part by part, through editor (a TStreamEditor or a
// TLineRangeStream).
template <class Editor>
bool EditParts(int fd, off_t bodyStart, const struct stat& opened, Editor& editor) {
  off_t at = bodyStart;
  for (;;) {
    const std::size_t wanted = PartAt(at, opened.st_size);
    const std::size_t part = ReadAt(fd, editor.Reserve(wanted), wanted, at);
    if (part == 0) break;
    at += static_cast<off_t>(part);
    editor.Commit(part);
  }
  // A file cut short or rewritten since the check: what was printed stays,
  // but the run does not end as if the text were whole.
  struct stat now {};
  if (at != opened.st_size || fstat(fd, &now) != 0 || !SameState(now, opened)) {
    throw TChangedWhileRead();
  }
  editor.Finish();
  return editor.Changed();
}

}  // namespace

std::optional<bool> EditFileInParts(int fd, const TInputOptions& options, TStreamSink& sink) {
  // --lines with `limit` edits the selected lines directly, on the whole text.
  if (options.lines && options.op.IsLimit()) return std::nullopt;
  const off_t start = lseek(fd, 0, SEEK_CUR);
  if (start != 0) return std::nullopt;
  struct stat opened {};
  if (fstat(fd, &opened) != 0) return std::nullopt;
  char head[4];
  const std::size_t got = ReadAt(fd, head, sizeof head, 0);
  const TDetectedEncoding encoding =
      EncodingByRequestOrMark(std::string_view(head, got), options.encoding).value_or(TDetectedEncoding{});
  if (encoding.encoding.kind != TEncodingKind::Utf8) return std::nullopt;
  // Under --lines a NUL byte (allowed by a request for UTF-8) sends the
  // text the whole-text way, which refuses it in the range before anything
  // is written.
  const TUtf8Checker checker((!options.encoding && encoding.bomSize == 0) || options.lines.has_value());
  // Nothing goes out before the whole text is known to be UTF-8; any fault
  // is reported by the whole-text path, as for every file.
  const off_t bodyStart = static_cast<off_t>(encoding.bomSize);
  const unsigned threads = WorkerThreads();
  const bool threaded = threads > 1 && opened.st_size - bodyStart >= kThreadedSize;
  if (threaded ? !CheckInParts(fd, bodyStart, opened.st_size, checker, threads)
               : !FileChecks(fd, bodyStart, opened.st_size, checker)) {
    return std::nullopt;
  }
  sink.Put(std::string_view(head, encoding.bomSize));
  if (options.lines) {
    TLineRangeStream editor(options.op, *options.lines, sink);
    return EditParts(fd, bodyStart, opened, editor);
  }
  if (threaded) {
    // Text with few places to cut (long runs of blank lines, long lines) is
    // edited on one thread, in bounded memory.
    const std::vector<off_t> starts = CutIntoParts(fd, bodyStart, opened.st_size);
    if (EvenParts(starts, opened.st_size)) {
      const bool changed = EditInParts(fd, starts, opened.st_size, options.op, sink, threads);
      struct stat now {};
      if (fstat(fd, &now) != 0 || !SameState(now, opened)) throw TChangedWhileRead();
      return changed;
    }
  }
  const TUtf8Boundaries checked;
  TStreamEditor editor(options.op, checked, sink, encoding.bomSize);
  return EditParts(fd, bodyStart, opened, editor);
}

std::optional<bool> EditFileInParts(int fd, const TInputOptions& options) {
  TOutputSink out;
  TNullSink none;
  return EditFileInParts(fd, options, options.check ? static_cast<TStreamSink&>(none) : out);
}

}  // namespace cli
