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
  std::vector<char> buffer(kFileReadSize);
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

// The code units of the encodings edited in parts: UTF-8 as bytes, UTF-16
// as stored; nothing for the others.
std::optional<TUnitLayout> LayoutOf(TEncodingKind kind) {
  switch (kind) {
    case TEncodingKind::Utf8: return TUnitLayout::Bytes;
    case TEncodingKind::Utf16LE: return TUnitLayout::Utf16LE;
    case TEncodingKind::Utf16BE: return TUnitLayout::Utf16BE;
    default: return std::nullopt;
  }
}

// The file's body, read part by part, through editor.
bool EditParts(int fd, off_t bodyStart, const struct stat& opened, TStreamEditor& editor) {
  off_t at = bodyStart;
  for (;;) {
    const std::size_t part = ReadAt(fd, editor.Reserve(kFileReadSize), PartAt(at, opened.st_size), at);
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
  const off_t start = lseek(fd, 0, SEEK_CUR);
  if (start != 0) return std::nullopt;
  struct stat opened {};
  if (fstat(fd, &opened) != 0) return std::nullopt;
  char head[4];
  const std::size_t got = ReadAt(fd, head, sizeof head, 0);
  const TDetectedEncoding encoding =
      EncodingByRequestOrMark(std::string_view(head, got), options.encoding).value_or(TDetectedEncoding{});
  const off_t bodyStart = static_cast<off_t>(encoding.bomSize);
  const auto layout = LayoutOf(encoding.encoding.kind);
  if (!layout) return std::nullopt;
  const bool utf16 = *layout != TUnitLayout::Bytes;
  // UTF-16 under --lines goes the whole-text way; a cut unit is reported there.
  if (utf16 && (options.lines || (opened.st_size - bodyStart) % 2 != 0)) return std::nullopt;
  const TByteOrder order = *layout == TUnitLayout::Utf16BE ? TByteOrder::Big : TByteOrder::Little;
  // Under --lines a NUL byte (allowed by a request for UTF-8) sends the
  // text the whole-text way, which refuses it in the range before anything
  // is written.
  const TUtf8Checker utf8Checker((!options.encoding && encoding.bomSize == 0) || options.lines.has_value());
  const TUtf16Checker utf16Checker(order);
  const TByteChecker& checker = utf16 ? static_cast<const TByteChecker&>(utf16Checker) : utf8Checker;
  // Nothing goes out before the whole text is known to be well formed; any
  // fault is reported by the whole-text path, as for every file.
  const unsigned threads = WorkerThreads();
  const bool threaded = !utf16 && threads > 1 && opened.st_size - bodyStart >= kThreadedSize;
  if (threaded ? !CheckInParts(fd, bodyStart, opened.st_size, checker, threads)
               : !FileChecks(fd, bodyStart, opened.st_size, checker)) {
    return std::nullopt;
  }
  sink.Put(std::string_view(head, encoding.bomSize));
  if (threaded && !options.lines) {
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
  const TUtf8Boundaries utf8Boundaries;
  const TUtf16Boundaries utf16Boundaries;
  const TByteChecker& boundaries = utf16 ? static_cast<const TByteChecker&>(utf16Boundaries) : utf8Boundaries;
  TStreamEditor editor(options.op, boundaries, sink, encoding.bomSize, *layout, options.lines);
  // The blank start of a long line is read again from the file, not held.
  editor.ReadAgainThrough([fd, end = opened.st_size](std::uint64_t at, char* into, std::size_t size) {
    return ReadAt(fd, into, std::min(size, PartAt(static_cast<off_t>(at), end)), static_cast<off_t>(at));
  });
  return EditParts(fd, bodyStart, opened, editor);
}

std::optional<bool> EditFileInParts(int fd, const TInputOptions& options) {
  TOutputSink out;
  TNullSink none;
  return EditFileInParts(fd, options, options.check ? static_cast<TStreamSink&>(none) : out);
}

}  // namespace cli
