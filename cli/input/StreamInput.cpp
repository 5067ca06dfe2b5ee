#include "input/StreamInput.h"

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>

#include "edit/EncodedText.h"
#include "edit/ReadingDifference.h"
#include "encoding/ContentDetection.h"
#include "input/HeldText.h"
#include "input/StreamEditor.h"
#include "support/Descriptor.h"

namespace cli {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 17;
// A stream that has written nothing yet and holds no more than this is
// told about a fault as a file is, with detection's words.
constexpr std::uint64_t kEarlyLimit = std::uint64_t{1} << 20;
// The start that a NUL's message looks at (GuessWideEncoding).
constexpr std::size_t kNulSample = std::size_t{1} << 16;

constexpr const char* kNulFault = "NUL byte (UTF-16 or UTF-32 without a byte-order mark? give --encoding)";

// A detected encoding's check that refuses NUL too, as detection does.
class TWithoutNul final : public TByteChecker {
 public:
  explicit TWithoutNul(const TByteChecker& checker) : checker_(checker) {}
  TChunkCheck Check(std::string_view bytes, bool last) const override {
    const std::size_t nul = bytes.find('\0');
    const TChunkCheck check = checker_.Check(bytes.substr(0, nul), last || nul != std::string_view::npos);
    if (nul == std::string_view::npos || check.bad < nul) return check;
    return {nul, 0, kNulFault};
  }

 private:
  const TByteChecker& checker_;
};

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

// Feeds the input after head to editor read by read.
void FeedRest(int fd, bool eof, TStreamEditor& editor) {
  while (!eof) {
    char* room = editor.Reserve(kReadSize);
    const std::size_t got = ReadSome(fd, room, kReadSize);
    if (got == 0) break;
    editor.Commit(got);
  }
  editor.Finish();
}

// A stream whose encoding is known from its mark or the request: UTF-8, or
// UTF-16 as stored; a fault stops the stream at its offset.
bool EditKnownStream(int fd, const std::string& head, bool eof, const TDetectedEncoding& encoding,
                     const TInputOptions& options, TBufferedSink& sink) {
  const TEncodingKind kind = encoding.encoding.kind;
  const TUtf8Checker utf8;
  const TUtf16Checker utf16(kind == TEncodingKind::Utf16BE ? TByteOrder::Big : TByteOrder::Little);
  const TByteChecker& checker = kind == TEncodingKind::Utf8 ? static_cast<const TByteChecker&>(utf8) : utf16;
  TStreamEditor editor(options.op, checker, sink, encoding.bomSize, LayoutOf(kind), options.lines);
  sink.Against(0, head);
  sink.Put(std::string_view(head).substr(0, encoding.bomSize));
  editor.Write(std::string_view(head).substr(encoding.bomSize));
  FeedRest(fd, eof, editor);
  return editor.Changed();
}

// A stream without mark or request, taken as ASCII until its first byte
// above 0x7F. Invariant: while committed_ is false, every byte the editor
// took is ASCII; early_ holds the stream's first bytes, up to kNulSample.
class TLazyStream {
 public:
  TLazyStream(int fd, const TInputOptions& options, TBufferedSink& sink)
      : fd_(fd),
        options_(options),
        sink_(sink),
        editor_(options.op, utf8_, sink, 0, TUnitLayout::Bytes, options.lines),
        difference_(options.op, options.lines ? options.lines->first : 1,
                    options.lines ? options.lines->last : static_cast<std::uint64_t>(-1)) {
    editor_.MayReadOnAs();
    if (difference_.Matters()) editor_.Guard([this](std::string_view bytes) { Guard(bytes); });
  }

  bool Run(std::string read, bool eof) {
    // ASCII read by read; once decided, the rest straight into the editor.
    while (!committed_) {
      Keep(read);
      if (const std::size_t high = FindFirstHigh(read); high != std::string_view::npos) {
        Commit(std::move(read), high, eof);
        break;
      }
      WriteAscii(read);
      if (eof) break;
      read.resize(kReadSize);
      read.resize(ReadSome(fd_, read.data(), kReadSize));
      eof = read.empty();
    }
    FeedRest(fd_, eof, editor_);
    return editor_.Changed();
  }

 private:
  void Keep(std::string_view read) {
    if (early_.size() < kNulSample) early_.append(read.substr(0, kNulSample - early_.size()));
  }

  // Whether a fault is told with detection's words, as a file's is: nothing
  // written yet, and not much read.
  bool AsAFile(std::uint64_t taken) const { return !sink_.Written() && taken <= kEarlyLimit; }

  // A NUL stops an ASCII stream: detection's message with its guess, or
  // the check's, once the stream has gone on too far for that.
  void WriteAscii(std::string_view read) {
    const std::uint64_t before = editor_.Taken();
    try {
      editor_.Write(read);
    } catch (const TDecodeError& e) {
      if (!AsAFile(before + read.size())) throw;
      TContentFaults faults;
      faults.nul = e.offset;
      ReadEarly();
      DecideByContent(faults, early_, {});
    }
  }

  // The rest of the start that a NUL's message looks at.
  void ReadEarly() {
    while (early_.size() < kNulSample) {
      std::string more(kNulSample - early_.size(), '\0');
      more.resize(ReadSome(fd_, more.data(), more.size()));
      if (more.empty()) return;
      early_ += more;
    }
  }

  // The first byte above 0x7F is read[high]: the encoding is decided on
  // what follows it, up to the detector's sample.
  void Commit(std::string window, std::size_t high, bool& eof) {
    const std::uint64_t at = editor_.Taken();
    while (!eof && window.size() - high < kDetectorSample) {
      const std::size_t had = window.size();
      window.resize(had + kReadSize);
      const std::size_t got = ReadSome(fd_, window.data() + had, kReadSize);
      window.resize(had + got);
      Keep(std::string_view(window).substr(had));
      eof = got == 0;
    }
    TContentChecks checks;
    checks.Take(at, window, eof);
    const TContentFaults faults = checks.Faults();
    const bool fault = faults.nul != TRunningChecks::kNone ||
                       (faults.utf8 != TRunningChecks::kNone && faults.cp932 != TRunningChecks::kNone &&
                        faults.eucJp != TRunningChecks::kNone);
    // The window is held already: a stream that wrote nothing before it is
    // told as a file is, however far the window reaches.
    if (fault && !AsAFile(at)) {
      // Told as the check of the stream tells it.
      const bool nul = faults.nul < faults.utf8;
      throw TDecodeError(nul ? kNulFault : "invalid UTF-8", nul ? faults.nul : faults.utf8);
    }
    const TDetectedEncoding encoding = DecideByContent(faults, early_, std::string_view(window).substr(high));
    committed_ = true;
    const TEncodingKind kind = encoding.encoding.kind;
    if (kind != TEncodingKind::Utf8) {
      editor_.ReadOnAs(kind == TEncodingKind::Cp932 ? cp932WithoutNul_ : eucJpWithoutNul_, FullWidthSpaceOf(kind));
      editor_.DescribeFaults([kind](std::string_view rest, std::uint64_t offset, std::uint64_t toEnd) {
        if (!rest.empty() && rest[0] == '\0') return TDecodeError(kNulFault, offset);
        return JapaneseDecodeError(kind, rest, toEnd, offset);
      });
      // Until the bytes rule out the other reading, a line it would edit
      // otherwise stops the stream there.
      if (encoding.guessed && difference_.Matters()) {
        other_.Add(kind == TEncodingKind::Cp932 ? static_cast<const TByteChecker&>(eucJp_) : cp932_, true);
        guessed_ = true;
      }
    }
    editor_.Write(window);
  }

  void Guard(std::string_view bytes) {
    const std::uint64_t line = difference_.Take(bytes);
    if (guessed_) {
      carry_.append(bytes);
      other_.Take(seen_ - (carry_.size() - bytes.size()), carry_, false);
      carry_.erase(0, carry_.size() - std::min<std::size_t>(carry_.size(), TRunningChecks::kOverlap));
      guessed_ = other_.Fault(0) == TRunningChecks::kNone;
    }
    seen_ += bytes.size();
    if (guessed_ && line != 0) throw std::runtime_error(ReadingDifferenceMessage(line));
  }

  int fd_;
  const TInputOptions& options_;
  TBufferedSink& sink_;
  const TUtf8Checker utf8_{true};
  const TCp932Checker cp932_;
  const TEucJpChecker eucJp_;
  const TWithoutNul cp932WithoutNul_{cp932_};
  const TWithoutNul eucJpWithoutNul_{eucJp_};
  TStreamEditor editor_;
  bool committed_ = false;
  std::string early_;
  // empty-whitespace on a text taken for cp932 or EUC-JP by a guess.
  TReadingDifference difference_;
  bool guessed_ = false;
  TRunningChecks other_;  // the other reading, while it holds
  std::string carry_;     // the last bytes it saw, which it may see again
  std::uint64_t seen_ = 0;
};

}  // namespace

bool EditStream(int fd, const TInputOptions& options, TBufferedSink& sink) {
  bool eof = false;
  std::string head = ReadHead(fd, eof);
  const std::optional<TDetectedEncoding> known = EncodingByRequestOrMark(head, options.encoding);
  if (!known) return TLazyStream(fd, options, sink).Run(std::move(head), eof);
  const TEncodingKind kind = known->encoding.kind;
  if (kind == TEncodingKind::Utf8 || kind == TEncodingKind::Utf16LE || kind == TEncodingKind::Utf16BE) {
    return EditKnownStream(fd, head, eof, *known, options, sink);
  }
  const std::string bytes = eof ? head : head + ReadAll(fd);
  EditHeldText(bytes, known, options, sink);
  return sink.Changed(bytes.size());
}

}  // namespace cli
