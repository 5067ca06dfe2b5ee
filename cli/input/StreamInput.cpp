#include "input/StreamInput.h"

#include <sys/stat.h>

#include <functional>

#include "edit/EncodedText.h"
#include "encoding/ContentDetection.h"
#include "input/InputBytes.h"
#include "input/OutputSinks.h"
#include "input/StreamEditor.h"
#include "support/Descriptor.h"

namespace cli {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 17;
// Input kept while nothing is written, so that text that is not UTF-8 from
// the start can still be read whole and its encoding detected.
constexpr std::size_t kEarlyLimit = std::size_t{1} << 20;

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
bool EditWhole(const std::string& bytes, const TInputOptions& options, const TTextEdit& edit) {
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

// Feeds the input after head to editor read by read; `each` sees every read.
void FeedRest(int fd, bool eof, TStreamEditor& editor, const std::function<void(std::string_view)>& each) {
  while (!eof) {
    char* room = editor.Reserve(kReadSize);
    const std::size_t got = ReadSome(fd, room, kReadSize);
    if (got == 0) break;
    each(std::string_view(room, got));
    editor.Commit(got);
  }
  editor.Finish();
}

bool EditUtf8Stream(int fd, const std::string& head, bool eof, std::size_t bomSize, const TInputOptions& options,
                    const TTextEdit& edit) {
  // Under automatic detection without a mark, text that turns out not to be
  // UTF-8 before anything is written is read whole, for detection.
  const bool detected = !options.encoding && bomSize == 0;
  const TUtf8Checker checker(detected);
  TTextOutput output(options.check);
  TStreamSink& sink = output.Sink();
  TStreamEditor editor(options.op, checker, sink, bomSize, TUnitLayout::Bytes, options.lines);
  std::string early = detected ? head : std::string();
  bool keepEarly = detected;
  try {
    sink.Put(std::string_view(head).substr(0, bomSize));
    editor.Write(std::string_view(head).substr(bomSize));
    FeedRest(fd, eof, editor, [&](std::string_view read) {
      if (!keepEarly) return;
      early.append(read);
      if (output.Written() || early.size() > kEarlyLimit) {
        keepEarly = false;
        std::string().swap(early);
      }
    });
  } catch (const TDecodeError&) {
    if (!keepEarly || output.Written()) throw;
    return EditWhole(early + ReadAll(fd), options, edit);
  }
  return editor.Changed();
}

// UTF-16 as stored, unit by unit; a fault stops the stream at its offset.
bool EditUtf16Stream(int fd, const std::string& head, bool eof, const TDetectedEncoding& encoding,
                     const TInputOptions& options) {
  const bool big = encoding.encoding.kind == TEncodingKind::Utf16BE;
  const TUtf16Checker checker(big ? TByteOrder::Big : TByteOrder::Little);
  TTextOutput output(options.check);
  TStreamSink& sink = output.Sink();
  TStreamEditor editor(options.op, checker, sink, encoding.bomSize, big ? TUnitLayout::Utf16BE : TUnitLayout::Utf16LE,
                       options.lines);
  sink.Put(std::string_view(head).substr(0, encoding.bomSize));
  editor.Write(std::string_view(head).substr(encoding.bomSize));
  FeedRest(fd, eof, editor, [](std::string_view) {});
  return editor.Changed();
}

}  // namespace

bool EditStream(int fd, const TInputOptions& options, const TTextEdit& edit) {
  bool eof = false;
  std::string head = ReadHead(fd, eof);
  // Without a request or a mark the stream is taken for UTF-8; its checker
  // finds out otherwise and, early enough, the text is detected whole.
  const TDetectedEncoding encoding = EncodingByRequestOrMark(head, options.encoding).value_or(TDetectedEncoding{});
  switch (encoding.encoding.kind) {
    case TEncodingKind::Utf8: return EditUtf8Stream(fd, head, eof, encoding.bomSize, options, edit);
    case TEncodingKind::Utf16LE:
    case TEncodingKind::Utf16BE: return EditUtf16Stream(fd, head, eof, encoding, options);
    default: break;
  }
  return EditWhole(eof ? head : head + ReadAll(fd), options, edit);
}

}  // namespace cli
