#include "input/FileInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "edit/BlankLineStream.h"
#include "encoding/ByteCheck.h"
#include "input/FileParts.h"
#include "input/StreamEditor.h"
#include "lines/LineRangeWalk.h"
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

void CheckUnchanged(int fd, const struct stat& opened) {
  struct stat now {};
  if (fstat(fd, &now) != 0 || !SameState(now, opened)) throw TChangedWhileRead();
}

// The file's body, read part by part, through editor; with stopAtChange,
// only up to the part that changes.
bool EditParts(int fd, off_t bodyStart, const struct stat& opened, TStreamEditor& editor, bool stopAtChange) {
  off_t at = bodyStart;
  for (;;) {
    const std::size_t wanted = PartAt(at, opened.st_size);
    const std::size_t part = ReadAt(fd, editor.Reserve(wanted), wanted, at);
    if (part == 0) break;
    at += static_cast<off_t>(part);
    editor.Commit(part);
    if (stopAtChange && editor.Changed()) {
      CheckUnchanged(fd, opened);
      return true;
    }
  }
  // A file cut short or rewritten since the check: what was printed stays,
  // but the run does not end as if the text were whole.
  if (at != opened.st_size) throw TChangedWhileRead();
  CheckUnchanged(fd, opened);
  editor.Finish();
  return editor.Changed();
}

// Memory for one part, kept for the next file: a fresh part's pages would
// cost more than reading a small file.
char* PartBuffer(std::size_t size) {
  static thread_local std::vector<char> buffer;
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// The end of a stretch of UTF-8 text from at, about size long: never
// inside a character.
std::size_t StretchEnd(std::string_view text, std::size_t at, std::size_t size) {
  std::size_t end = at + size;
  if (end >= text.size()) return text.size();
  while (end > at && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

// Edits UTF-8 text, already checked, to sink; with stopAtChange, only as
// far as the first change, in stretches that double: a change near the
// start is found at once, a text that does not change costs few calls.
bool EditText(const TOperation& op, std::string_view text, bool stopAtChange, TStreamSink& sink) {
  TBlankLineStream engine(op);
  std::size_t size = stopAtChange ? std::size_t{1} << 10 : text.size();
  for (std::size_t at = 0;; size *= 2) {
    const std::size_t end = StretchEnd(text, at, size);
    const bool last = end == text.size();
    at += engine.Feed(text.substr(at, end - at), last, sink);
    if (last || (stopAtChange && engine.Changed())) break;
  }
  sink.Flush();
  return engine.Changed();
}

// A file of one part at most, read once: the check and the edit share the
// read. Nothing when the text is not UTF-8 (the whole-text path tells).
std::optional<bool> EditOnePart(int fd, const struct stat& opened, const TInputOptions& options,
                                TStreamSink& sink) {
  const std::size_t size = static_cast<std::size_t>(opened.st_size);
  char* const buffer = PartBuffer(size);
  if (ReadAt(fd, buffer, size, 0) != size) throw TChangedWhileRead();
  const std::string_view bytes(buffer, size);
  const TDetectedEncoding encoding =
      EncodingByRequestOrMark(bytes.substr(0, 4), options.encoding).value_or(TDetectedEncoding{});
  if (encoding.encoding.kind != TEncodingKind::Utf8) return std::nullopt;
  const std::string_view body = bytes.substr(encoding.bomSize);
  if (TUtf8Checker(!options.encoding && encoding.bomSize == 0).Check(body, true).bad != kAllValid) {
    return std::nullopt;
  }
  sink.Put(bytes.substr(0, encoding.bomSize));
  const bool changed = EditText(options.op, body, options.check, sink);
  CheckUnchanged(fd, opened);
  return changed;
}

}  // namespace

std::optional<bool> EditFileInParts(int fd, const TInputOptions& options, TStreamSink& sink) {
  if (lseek(fd, 0, SEEK_CUR) != 0) return std::nullopt;
  struct stat opened {};
  if (fstat(fd, &opened) != 0) return std::nullopt;
  return EditFileInParts(fd, opened, options, sink);
}

std::optional<bool> EditFileInParts(int fd, const struct stat& opened, const TInputOptions& options,
                                    TStreamSink& sink) {
  if (!options.lines && opened.st_size <= static_cast<off_t>(kFileReadSize)) {
    return EditOnePart(fd, opened, options, sink);
  }
  char head[4];
  const std::size_t got = ReadAt(fd, head, sizeof head, 0);
  const TDetectedEncoding encoding =
      EncodingByRequestOrMark(std::string_view(head, got), options.encoding).value_or(TDetectedEncoding{});
  const off_t bodyStart = static_cast<off_t>(encoding.bomSize);
  const auto layout = LayoutOf(encoding.encoding.kind);
  if (!layout) return std::nullopt;
  const bool utf16 = *layout != TUnitLayout::Bytes;
  // UTF-16 with a cut unit goes the whole-text way, which reports it.
  if (utf16 && (opened.st_size - bodyStart) % 2 != 0) return std::nullopt;
  const TByteOrder order = *layout == TUnitLayout::Utf16BE ? TByteOrder::Big : TByteOrder::Little;
  // NUL is valid UTF-8 when asked for or marked; detection takes it for
  // another encoding.
  const bool nulAllowed = options.encoding || encoding.bomSize != 0;
  const TUtf8Checker utf8Checker(!nulAllowed);
  const TUtf16Checker utf16Checker(order);
  const TByteChecker& checker = utf16 ? static_cast<const TByteChecker&>(utf16Checker) : utf8Checker;
  // Nothing goes out before the whole text is known to be well formed; any
  // fault is reported by the whole-text path, as for every file.
  const bool large = !utf16 && opened.st_size - bodyStart >= kThreadedSize;
  const unsigned threads = large ? WorkerThreads() : 1;
  const bool threaded = threads > 1;
  auto checks = [&](const TByteChecker& c) {
    return threaded ? CheckInParts(fd, bodyStart, opened.st_size, c, threads)
                    : FileChecks(fd, bodyStart, opened.st_size, c);
  };
  // Under --lines, UTF-8 that may hold NUL is checked without it first: a
  // text with none needs no look for one in the range.
  const bool checkedNulFree = options.lines && !utf16 && nulAllowed && checks(TUtf8Checker(true));
  if (!checkedNulFree && !checks(checker)) return std::nullopt;
  // A NUL that --lines refuses in the range is found by a first pass, so
  // that nothing is written; neither pass holds a line.
  const bool mayHoldNul = utf16 || (nulAllowed && !checkedNulFree);
  if (options.lines && mayHoldNul) {
    RefuseNulInRange(options.op, *options.lines, *layout, encoding.bomSize, static_cast<std::uint64_t>(opened.st_size),
                     [fd, end = opened.st_size](std::uint64_t at, char* into, std::size_t size) {
                       return ReadAt(fd, into, std::min(size, PartAt(static_cast<off_t>(at), end)),
                                     static_cast<off_t>(at));
                     });
  }
  sink.Put(std::string_view(head, encoding.bomSize));
  if (threaded && !options.lines) {
    // Text with few places to cut (long runs of blank lines, long lines) is
    // edited on one thread, in bounded memory.
    const std::vector<off_t> starts = CutIntoParts(fd, bodyStart, opened.st_size);
    if (EvenParts(starts, opened.st_size)) {
      const bool changed = EditInParts(fd, starts, opened.st_size, options.op, sink, threads, options.check);
      CheckUnchanged(fd, opened);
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
  return EditParts(fd, bodyStart, opened, editor, options.check);
}

}  // namespace cli
