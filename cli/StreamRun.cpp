#include "StreamRun.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include "EncodedText.h"
#include "FileIo.h"
#include "FileParts.h"
#include "LineRangeStream.h"
#include "StreamEditor.h"
#include "TextPieces.h"

namespace cli {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 17;
// Regular files are read in larger parts: there is no writer to wait for.
constexpr std::size_t kFileReadSize = std::size_t{1} << 19;
// Input kept while nothing is written, so that text that is not UTF-8 from
// the start can still be read whole and its encoding detected.
constexpr std::size_t kEarlyLimit = std::size_t{1} << 20;
// Files from this size on are checked and edited on several threads.
constexpr off_t kThreadedSize = off_t{1} << 24;

// Collects pieces and writes them with one writev per flush.
class TFdSink : public TStreamSink {
 public:
  explicit TFdSink(int fd = STDOUT_FILENO) : fd_(fd) {}
  void Put(std::string_view piece) override {
    if (piece.empty()) return;
    if (pieces_.size() == IOV_MAX) Flush();
    pieces_.push_back({const_cast<char*>(piece.data()), piece.size()});
    written_ = true;
  }
  void Flush() override {
    std::size_t first = 0;
    while (first < pieces_.size()) {
      const int count = static_cast<int>(std::min<std::size_t>(pieces_.size() - first, IOV_MAX));
      ssize_t done = writev(fd_, pieces_.data() + first, count);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) {
        // The one writer of the tool reports the failure its own way.
        WriteOutput(std::string_view(static_cast<char*>(pieces_[first].iov_base), pieces_[first].iov_len));
        ++first;
        continue;
      }
      while (done > 0 && static_cast<std::size_t>(done) >= pieces_[first].iov_len) {
        done -= static_cast<ssize_t>(pieces_[first].iov_len);
        ++first;
      }
      if (done > 0) {
        pieces_[first].iov_base = static_cast<char*>(pieces_[first].iov_base) + done;
        pieces_[first].iov_len -= static_cast<std::size_t>(done);
      }
    }
    pieces_.clear();
  }
  // Whether anything has gone out (every Put is flushed within its read).
  bool Written() const { return written_; }

 private:
  int fd_;
  std::vector<iovec> pieces_;
  bool written_ = false;
};

std::size_t ReadSome(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd, into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot read");
  }
}

// Whether head could still grow into a byte-order mark.
bool MayBeMarkStart(std::string_view head) {
  using namespace std::string_view_literals;
  constexpr std::string_view kMarks[] = {"\xEF\xBB\xBF"sv, "\xFE\xFF"sv, "\xFF\xFE\x00\x00"sv, "\x00\x00\xFE\xFF"sv};
  for (std::string_view mark : kMarks) {
    if (head.size() < mark.size() && mark.substr(0, head.size()) == head) return true;
  }
  return false;
}

// Reads until the byte-order mark, if any, is known; sets eof at the end of input.
std::string ReadHead(int fd, bool& eof) {
  std::string head;
  eof = false;
  while (MayBeMarkStart(head)) {
    const std::size_t had = head.size();
    head.resize(had + kReadSize);
    const std::size_t got = ReadSome(fd, head.data() + had, kReadSize);
    head.resize(had + got);
    if (got == 0) {
      eof = true;
      break;
    }
  }
  return head;
}

// The whole input at once, as for a file.
bool EditWhole(const std::string& bytes, const TRunOptions& options, const TTextEdit& edit) {
  const TDetectedEncoding encoding = DetectEncoding(bytes, options.encoding);
  bool changed = false;
  std::size_t taken = 0;
  EditBytes(bytes, encoding, edit, [&](std::string_view piece) {
    changed = changed || std::string_view(bytes).substr(taken, piece.size()) != piece;
    taken += piece.size();
    if (!options.check) WriteOutput(piece);
  });
  return changed || taken != bytes.size();
}

bool EditUtf8Stream(int fd, std::string head, bool eof, std::size_t bomSize, const TRunOptions& options,
                    const TTextEdit& edit) {
  // Under automatic detection without a mark, text that turns out not to be
  // UTF-8 before anything is written is read whole, for detection.
  const bool detected = !options.encoding && bomSize == 0;
  const TUtf8Checker checker(detected);
  TFdSink out(STDOUT_FILENO);
  TNullSink none;
  TStreamSink& sink = options.check ? static_cast<TStreamSink&>(none) : out;
  TStreamEditor editor(options.op, checker, sink, bomSize);
  std::string early = detected ? head : std::string();
  bool keepEarly = detected;
  try {
    sink.Put(std::string_view(head).substr(0, bomSize));
    editor.Write(std::string_view(head).substr(bomSize));
    while (!eof) {
      char* room = editor.Reserve(kReadSize);
      const std::size_t got = ReadSome(fd, room, kReadSize);
      if (got == 0) break;
      if (keepEarly) {
        early.append(room, got);
        if (out.Written() || early.size() > kEarlyLimit) {
          keepEarly = false;
          std::string().swap(early);
        }
      }
      editor.Commit(got);
    }
    editor.Finish();
  } catch (const TDecodeError&) {
    if (!keepEarly || out.Written()) throw;
    return EditWhole(early + ReadAll(fd), options, edit);
  }
  return editor.Changed();
}

// Whether the file's bytes from `from` on check out, read part by part.
bool FileChecks(int fd, off_t from, const TByteChecker& checker) {
  std::vector<char> buffer(kFileReadSize);
  std::size_t carried = 0;  // an unfinished character, moved to the front
  for (off_t at = from;;) {
    const std::size_t got = ReadAt(fd, buffer.data() + carried, buffer.size() - carried, at);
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
    const std::size_t part = ReadAt(fd, editor.Reserve(kFileReadSize), kFileReadSize, at);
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

std::optional<bool> EditFileInParts(int fd, const TRunOptions& options, TStreamSink& sink) {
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
  const unsigned threads = PieceThreads();
  const bool threaded = threads > 1 && opened.st_size - bodyStart >= kThreadedSize;
  if (threaded ? !CheckInParts(fd, bodyStart, opened.st_size, checker, threads)
               : !FileChecks(fd, bodyStart, checker)) {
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

std::optional<bool> EditFileInParts(int fd, const std::string& displayName, const TRunOptions& options) {
  TFdSink out(STDOUT_FILENO);
  TNullSink none;
  const std::optional<bool> changed =
      EditFileInParts(fd, options, options.check ? static_cast<TStreamSink&>(none) : out);
  if (options.check && changed.value_or(false)) WriteOutput(displayName + "\n");
  return changed;
}

bool IsStreamInput(int fd) {
  struct stat st {};
  return fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}

bool EditStream(int fd, const std::string& displayName, const TRunOptions& options, const TTextEdit& edit) {
  bool eof = false;
  std::string head = ReadHead(fd, eof);
  // Without a request or a mark the stream is taken for UTF-8; its checker
  // finds out otherwise and, early enough, the text is detected whole.
  const TDetectedEncoding encoding = EncodingByRequestOrMark(head, options.encoding).value_or(TDetectedEncoding{});
  bool changed = false;
  if (encoding.encoding.kind == TEncodingKind::Utf8) {
    changed = EditUtf8Stream(fd, std::move(head), eof, encoding.bomSize, options, edit);
  } else {
    changed = EditWhole(eof ? head : head + ReadAll(fd), options, edit);
  }
  if (options.check && changed) WriteOutput(displayName + "\n");
  return changed;
}

}  // namespace cli
