#include "input/FileInput.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "edit/EncodedText.h"
#include "edit/ReadingDifference.h"
#include "encoding/ContentDetection.h"
#include "encoding/DecodeError.h"
#include "input/FileParts.h"
#include "input/HeldText.h"
#include "input/InputBytes.h"
#include "input/StreamEditor.h"
#include "lines/LineRangeWalk.h"
#include "scan/Utf8BlockCheck.h"
#include "support/Descriptor.h"
#include "support/Threads.h"

namespace cli {
namespace {

// Files are read in parts of this size; a file no longer is read once.
constexpr std::size_t kFileReadSize = std::size_t{1} << 19;
// Files from this size on are checked and edited on several threads.
constexpr std::int64_t kThreadedSize = std::int64_t{1} << 24;
// A check's part on a thread: larger than an edit's, since it keeps
// nothing in flight.
constexpr TPartSizes kCheckParts{std::size_t{1} << 20, std::size_t{1} << 16};
// --check's single read with the UTF-8 check along the walk reads each part
// whole before walking it: on several threads smaller parts than the
// edit's, so that every thread's first part and the last parts take less
// time (on one thread the larger parts cost less).
constexpr TPartSizes kWholeCheckParts{std::size_t{1} << 16, std::size_t{1} << 16};

// The file [start, end): offsets the sink and messages use count from start.
struct TRegion {
  int fd;
  std::int64_t start;
  std::int64_t end;
  const TFileState& opened;

  std::uint64_t Length() const { return static_cast<std::uint64_t>(end - start); }
  // Up to size bytes at offset `at` of the region.
  std::size_t ReadAt(std::uint64_t at, char* into, std::size_t size) const {
    const auto left = static_cast<std::uint64_t>(std::max<std::int64_t>(end - start, 0));
    if (at >= left) return 0;
    return cli::ReadAt(fd, into, static_cast<std::size_t>(std::min<std::uint64_t>(size, left - at)),
                       static_cast<off_t>(start + static_cast<std::int64_t>(at)));
  }
  std::string Read(std::uint64_t at, std::size_t size) const {
    std::string bytes(size, '\0');
    bytes.resize(ReadAt(at, bytes.data(), size));
    return bytes;
  }
  void CheckUnchanged() const {
    const std::optional<TFileState> now = StateOf(fd);
    if (!now || !SameState(*now, opened)) throw TChangedWhileRead();
  }
};

// Memory for one part, kept for the next file: a fresh part's pages would
// cost more than reading a small file.
char* PartBuffer(std::size_t size) {
  static thread_local std::vector<char> buffer;
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// What the check of a file in parts found: its encoding, or the fault that
// the tool reports.
struct TChecked {
  TDetectedEncoding encoding;
};

std::uint64_t Relative(std::uint64_t offset, const TRegion& region) {
  return offset - static_cast<std::uint64_t>(region.start);
}

// The encoding the four checks of every part, in order, tell.
TDetectedEncoding DecideInParts(const TRegion& region, const std::vector<TContentChecks>& parts) {
  TContentFaults faults;
  for (const TContentChecks& part : parts) faults.Then(part.Faults());
  for (auto field : {&TContentFaults::nul, &TContentFaults::utf8, &TContentFaults::cp932, &TContentFaults::eucJp,
                     &TContentFaults::firstHigh}) {
    if (faults.*field != TRunningChecks::kNone) faults.*field = Relative(faults.*field, region);
  }
  // The NUL message guesses from the start, the detector reads from the
  // first byte above 0x7F: each read only when wanted.
  const std::string head = faults.nul != TRunningChecks::kNone ? region.Read(0, std::size_t{1} << 16) : "";
  const bool both = faults.nul == TRunningChecks::kNone && faults.utf8 != TRunningChecks::kNone &&
                    faults.cp932 == TRunningChecks::kNone && faults.eucJp == TRunningChecks::kNone;
  const std::string sample = both ? region.Read(faults.firstHigh, kDetectorSample) : "";
  return DecideByContent(faults, head, sample);
}

// Detection in parts: the four checks of every part, then the decision.
TDetectedEncoding DetectInParts(const TRegion& region, off_t body, unsigned threads) {
  return DecideInParts(region, CheckParts<TContentChecks>(region.fd, body, region.end, threads,
                                                          [] { return TContentChecks(); }, kCheckParts));
}

// The check of a file whose encoding is known, in parts; throws the
// whole-text path's error at the first fault.
TChecked CheckKnown(const TRegion& region, const TDetectedEncoding& encoding, off_t body, unsigned threads) {
  const TEncodingKind kind = encoding.encoding.kind;
  const bool utf16 = kind == TEncodingKind::Utf16LE || kind == TEncodingKind::Utf16BE;
  // A cut unit is told before any other fault.
  if (utf16 && (region.Length() - encoding.bomSize) % 2 != 0) {
    throw TDecodeError("truncated UTF-16 code unit", region.Length() - 1);
  }
  const TUtf8Checker utf8;
  const TUtf16Checker utf16Checker(kind == TEncodingKind::Utf16BE ? TByteOrder::Big : TByteOrder::Little);
  const TCp932Checker cp932;
  const TEucJpChecker eucJp;
  const TByteChecker& checker = utf16                         ? static_cast<const TByteChecker&>(utf16Checker)
                                : kind == TEncodingKind::Cp932 ? static_cast<const TByteChecker&>(cp932)
                                : kind == TEncodingKind::EucJp ? static_cast<const TByteChecker&>(eucJp)
                                                               : utf8;
  std::uint64_t fault = TRunningChecks::kNone;
  const char* what = "";
  for (const TRunningChecks& part : CheckParts<TRunningChecks>(region.fd, body, region.end, threads, [&checker] {
         TRunningChecks checks;
         checks.Add(checker);
         return checks;
       }, kCheckParts)) {
    if (part.Fault(0) == TRunningChecks::kNone) continue;
    fault = Relative(part.Fault(0), region);
    what = part.What(0);
    break;
  }
  TChecked checked{encoding};
  checked.encoding.checked = true;
  if (fault == TRunningChecks::kNone) return checked;
  if (kind == TEncodingKind::Cp932 || kind == TEncodingKind::EucJp) {
    throw JapaneseDecodeError(kind, region.Read(fault, 3), region.Length() - fault, fault);
  }
  throw TDecodeError(what, fault);
}

// Throws, naming the line, when the file's text from `from` on, taken for
// cp932 or EUC-JP by a guess, would be edited differently under the other.
void RefuseReadingDifference(const TRegion& region, off_t from, const TInputOptions& options) {
  const TLineRange range = options.lines.value_or(TLineRange{1, INT32_MAX});
  TReadingDifference difference(options.op, static_cast<std::uint64_t>(range.first), static_cast<std::uint64_t>(range.last));
  if (!difference.Matters()) return;
  auto seen = static_cast<std::uint64_t>(from);
  constexpr std::size_t kBlock = std::size_t{1} << 18;
  std::vector<char> buffer(kBlock + TRunningChecks::kOverlap);
  ReadThrough(
      region.fd, from, region.end,
      [&](std::uint64_t at, std::string_view bytes, bool) {
        const std::uint64_t line = difference.Take(bytes.substr(seen - at));
        seen = at + bytes.size();
        if (line != 0) throw std::runtime_error(ReadingDifferenceMessage(line));
      },
      buffer.data(), kBlock);
}

// How a file is read: held whole in memory, or checked (its encoding found)
// and then edited in parts, on one thread or several.
enum class TFileWay { Held, Parts, ThreadedParts };

// Invariant: threads > 1 only for ThreadedParts; body is where the text
// starts after its mark.
struct TFilePlan {
  std::optional<TDetectedEncoding> known;  // by request or mark; else the bytes tell
  TFileWay way = TFileWay::Held;
  unsigned threads = 1;
  off_t body = 0;
};

// The plan for a file, from its first bytes, its size and the options.
TFilePlan PlanFile(const TRegion& region, std::string_view head, const TInputOptions& options) {
  TFilePlan plan;
  plan.known = EncodingByRequestOrMark(head, options.encoding);
  const TEncodingKind kind = plan.known ? plan.known->encoding.kind : TEncodingKind::Utf8;
  const bool units = LayoutOf(kind) != TUnitLayout::Bytes;
  // Held whole: a file of one part, other encodings.
  if (region.Length() <= kFileReadSize || kind == TEncodingKind::Iconv) return plan;
  plan.body = static_cast<off_t>(region.start + static_cast<std::int64_t>(plan.known ? plan.known->bomSize : 0));
  const bool large = !units && region.end - plan.body >= kThreadedSize;
  plan.threads = large ? WorkerThreads() : 1;
  plan.way = plan.threads > 1 ? TFileWay::ThreadedParts : TFileWay::Parts;
  return plan;
}

// The file's body, part by part, through editor, as long as its sink goes on.
void EditParts(const TRegion& region, std::uint64_t bodyStart, TStreamEditor& editor) {
  std::uint64_t at = bodyStart;
  for (;;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(region.Length() - at, kFileReadSize));
    const std::size_t part = region.ReadAt(at, editor.Reserve(wanted), wanted);
    if (part == 0) break;
    at += part;
    editor.Commit(part);
    if (!editor.GoOn()) return;
  }
  // A file cut short or rewritten since the check: what was printed stays,
  // but the run does not end as if the text were whole.
  if (at != region.Length()) throw TChangedWhileRead();
  editor.Finish();
}

// The parts of --check's single read.
TPartSizes CheckPartSizes(unsigned threads, bool utf8Along) {
  return utf8Along && threads > 1 ? kWholeCheckParts : TPartSizes{};
}

// The walk of --check over the body, while checks[k] takes part k (unless
// the walk found it well-formed UTF-8 on its way, with utf8Along); whether
// the text changed, or nothing when it has too few places to cut.
template <class Checks>
std::optional<bool> WalkAndCheck(const TRegion& region, off_t body, const TOperation& op,
                                 std::string_view fullWidthSpace, unsigned threads, std::vector<Checks>& checks,
                                 bool utf8Along) {
  // The mark before the body is never edited: the body alone tells.
  const std::optional<bool> changed = CheckInParts(
      region.fd, body, region.end, op, fullWidthSpace, threads,
      [&checks](std::size_t k, std::uint64_t at, std::string_view bytes, bool last) { checks[k].Take(at, bytes, last); },
      CheckPartSizes(threads, utf8Along), std::size_t{1} << 16, utf8Along);
  if (changed) region.CheckUnchanged();
  return changed;
}

// --check on a file in parts, read once: nothing is written, so each part
// is checked and walked together (the walk stops at the first change, the
// check goes on to the end). Nothing when the single read cannot answer
// alone: text of few cuts, UTF-16, --lines, a fault, or bytes that read as
// another encoding than the walk took; the two reads then give the answer
// and its message.
std::optional<bool> CheckInOneRead(const TRegion& region, const TFilePlan& plan, const TInputOptions& options,
                                   std::string& detected) {
  const TEncodingKind kind = plan.known ? plan.known->encoding.kind : TEncodingKind::Utf8;
  const bool bytes = kind == TEncodingKind::Utf8 || kind == TEncodingKind::Cp932 || kind == TEncodingKind::EucJp;
  if (!options.check || options.lines || !bytes) return std::nullopt;
  const std::string_view fullWidthSpace = FullWidthSpaceOf(kind);
  // UTF-8 is checked on the walk's own loads where that runs: a part the
  // walk finds well formed is not read a second time.
  const bool utf8Along = kind == TEncodingKind::Utf8 && FusedUtf8CheckRuns();
  const std::size_t parts = PartsBeforeCuts(plan.body, region.end, CheckPartSizes(plan.threads, utf8Along));
  if (!plan.known) {
    std::vector<TContentChecks> checks(parts);
    const std::optional<bool> changed =
        WalkAndCheck(region, plan.body, options.op, fullWidthSpace, plan.threads, checks, utf8Along);
    if (!changed) return std::nullopt;
    // A part found well formed on the walk tells nothing of cp932 or EUC-JP:
    // a NUL or a UTF-8 fault elsewhere leaves the decision to the two reads.
    const auto fault = [](const TContentChecks& part) {
      return part.Faults().nul != TRunningChecks::kNone || part.Faults().utf8 != TRunningChecks::kNone;
    };
    if (utf8Along && std::any_of(checks.begin(), checks.end(), fault)) return std::nullopt;
    const TDetectedEncoding encoding = DecideInParts(region, checks);
    if (encoding.encoding.kind != kind || encoding.guessed) return std::nullopt;
    if (encoding.byContent) detected = EncodingName(encoding.encoding);
    return changed;
  }
  const TUtf8Checker utf8;
  const TCp932Checker cp932;
  const TEucJpChecker eucJp;
  const TByteChecker& checker = kind == TEncodingKind::Cp932   ? static_cast<const TByteChecker&>(cp932)
                                : kind == TEncodingKind::EucJp ? static_cast<const TByteChecker&>(eucJp)
                                                               : utf8;
  std::vector<TRunningChecks> checks(parts);
  for (TRunningChecks& part : checks) part.Add(checker);
  const std::optional<bool> changed =
      WalkAndCheck(region, plan.body, options.op, fullWidthSpace, plan.threads, checks, utf8Along);
  if (!changed) return std::nullopt;
  for (const TRunningChecks& part : checks) {
    if (part.Fault(0) != TRunningChecks::kNone) return std::nullopt;
  }
  return changed;
}

// A file of one part, read once into kept memory: its head is read with it.
std::string_view ReadOnePart(const TRegion& region) {
  const std::size_t size = static_cast<std::size_t>(region.Length());
  char* const buffer = PartBuffer(size);
  if (region.ReadAt(0, buffer, size) != size) throw TChangedWhileRead();
  return std::string_view(buffer, size);
}

// The whole region in memory: bytes, or else read here (a larger file in
// another encoding).
bool EditHeld(const TRegion& region, std::optional<std::string_view> bytes, const std::optional<TDetectedEncoding>& known,
              const TInputOptions& options, TBufferedSink& sink, std::string& detected) {
  std::unique_ptr<TInputBytes> whole;
  if (!bytes) {
    whole = std::make_unique<TInputBytes>(region.fd, region.start, region.end);
    bytes = whole->View();
  }
  const TDetectedEncoding encoding = EditHeldText(*bytes, known, options, sink);
  if (encoding.byContent) detected = EncodingName(encoding.encoding);
  region.CheckUnchanged();
  return sink.Changed(bytes->size());
}

}  // namespace

bool EditFile(int fd, std::int64_t start, const TFileState& opened, const TInputOptions& options,
              TBufferedSink& sink, std::string& detected) {
  const TRegion region{fd, start, opened.size, opened};
  sink.InputFrom(0);
  sink.ReadAgainThrough([&region](std::uint64_t at, char* into, std::size_t size) { return region.ReadAt(at, into, size); });
  if (region.Length() <= kFileReadSize) {
    const std::string_view bytes = ReadOnePart(region);
    const TFilePlan plan = PlanFile(region, bytes.substr(0, 4), options);
    return EditHeld(region, bytes, plan.known, options, sink, detected);
  }
  const std::string head = region.Read(0, 4);
  const TFilePlan plan = PlanFile(region, head, options);
  if (plan.way == TFileWay::Held) return EditHeld(region, std::nullopt, plan.known, options, sink, detected);
  if (const std::optional<bool> changed = CheckInOneRead(region, plan, options, detected)) return *changed;
  TChecked checked{};
  if (plan.known) {
    checked = CheckKnown(region, *plan.known, plan.body, plan.threads);
  } else {
    checked.encoding = DetectInParts(region, plan.body, plan.threads);
    if (checked.encoding.byContent) detected = EncodingName(checked.encoding.encoding);
  }
  const TDetectedEncoding& encoding = checked.encoding;
  // A NUL that --lines refuses in its range is found by a first pass, so
  // that nothing is written; detection refuses every NUL itself.
  if (options.lines && plan.known) {
    RefuseNulInRange(options.op, *options.lines, LayoutOf(encoding.encoding.kind), encoding.bomSize, region.Length(),
                     [&region](std::uint64_t at, char* into, std::size_t size) { return region.ReadAt(at, into, size); });
  }
  if (encoding.guessed) RefuseReadingDifference(region, plan.body, options);
  const std::size_t bodyStart = encoding.bomSize;
  sink.Against(0, head);
  sink.Put(std::string_view(head).substr(0, bodyStart));
  sink.Flush();
  const TEncodingKind kind = encoding.encoding.kind;
  const std::string_view fullWidthSpace = FullWidthSpaceOf(kind);
  // The parts a walk may start afresh at, for editing on threads.
  const std::vector<off_t> starts = plan.way == TFileWay::ThreadedParts && !options.lines
                                        ? CutIntoParts(fd, plan.body, opened.size)
                                        : std::vector<off_t>{};
  if (!starts.empty() && EvenParts(starts, opened.size)) {
    sink.InputFrom(static_cast<std::uint64_t>(start));
    EditInParts(fd, starts, opened.size, options.op, fullWidthSpace, sink, plan.threads);
    sink.InputFrom(0);
  } else {
    // Text with few places to cut (long runs of blank lines, long lines) is
    // edited on one thread, in bounded memory, as are smaller files.
    const TUtf8Boundaries utf8Boundaries;
    const TUtf16Boundaries utf16Boundaries;
    const TCp932Checker cp932;
    const TEucJpChecker eucJp;
    const TByteChecker& boundaries = LayoutOf(kind) != TUnitLayout::Bytes ? static_cast<const TByteChecker&>(utf16Boundaries)
                                     : kind == TEncodingKind::Cp932      ? static_cast<const TByteChecker&>(cp932)
                                     : kind == TEncodingKind::EucJp      ? static_cast<const TByteChecker&>(eucJp)
                                                                          : utf8Boundaries;
    TStreamEditor editor(options.op, boundaries, sink, bodyStart, LayoutOf(kind), options.lines, fullWidthSpace);
    // The blank start of a long line is read again from the file, not held.
    editor.ReadAgainThrough([&region](std::uint64_t at, char* into, std::size_t size) { return region.ReadAt(at, into, size); });
    EditParts(region, bodyStart, editor);
  }
  region.CheckUnchanged();
  return sink.Changed(region.Length());
}

}  // namespace cli
