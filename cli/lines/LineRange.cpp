#include "lines/LineRange.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BlankLineOperations.h"
#include "GapwrightControl.h"
#include "HostWindow.h"
#include "LineSplit.h"
#include "SimulatedHost.h"
#include "StandIn.h"
#include "edit/BlankLineStream.h"
#include "edit/BlankRunLimit.h"
#include "edit/StreamSink.h"
#include "edit/WholeTextEdit.h"
#include "encoding/Utf.h"
#include "scan/LineScan.h"
#include "support/WorkerPool.h"

namespace cli {
namespace {

// A line number; numbers past the largest index become the largest.
std::optional<std::int32_t> ParseLineNumber(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
    value = std::numeric_limits<std::uint64_t>::max();
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

// The menu answers `code` for as long as this object lives.
class TMenuChoice {
 public:
  explicit TMenuChoice(std::uint8_t code) { standin::SetMenuChoice(code); }
  ~TMenuChoice() { standin::Reset(); }
  TMenuChoice(const TMenuChoice&) = delete;
  TMenuChoice& operator=(const TMenuChoice&) = delete;
};

// Line ends in [at, at + kBlock): every LF, and every CR that no LF follows
// (the unit after the block is looked at, so at + kBlock < text.size()).
constexpr std::size_t kBlock = 4096;
template <class Unit>
std::int64_t LineEndsInBlock(std::basic_string_view<Unit> text, std::size_t at) {
  const Unit* p = text.data() + at;
  const bool crLfAcross = p[kBlock - 1] == Unit('\r') && p[kBlock] == Unit('\n');
  return static_cast<std::int64_t>(CountLineEnds(p, kBlock)) - (crLfAcross ? 1 : 0);
}

// Offset of the start of line `index` (0-based), or the text's size. Blocks
// holding fewer line ends than lines are left to pass are passed by counting;
// a block may end inside a line (or a CR LF), which the walk by LineEnd then
// finishes.
template <class Unit>
std::size_t LineStartOffset(std::basic_string_view<Unit> text, std::int64_t index) {
  std::size_t start = 0;
  while (index > 0 && text.size() - start > kBlock) {
    const std::int64_t ends = LineEndsInBlock(text, start);
    if (ends >= index) break;
    index -= ends;
    start += kBlock;
  }
  for (; index > 0 && start < text.size(); --index) start = units::LineEnd(text, start);
  return start;
}

// Lines A to B as [begin, end) of the text: from the start of A to the start
// of B + 1, or to the end of the text; empty when A lies past the end.
template <class Unit>
std::pair<std::size_t, std::size_t> RangeSpan(std::basic_string_view<Unit> text, TLineRange range) {
  const std::size_t begin = LineStartOffset(text, range.first - 1);
  const std::size_t end =
      begin + LineStartOffset(text.substr(begin), std::int64_t{range.last} - range.first + 1);
  return {begin, end};
}

// The first line end at or after from + minUnits that follows a non-blank
// line (text.size() when there is none): no run of blank lines is cut, so
// the operation on the pieces gives the pieces of the operation on the whole.
template <class Unit>
std::size_t NextCut(std::basic_string_view<Unit> text, std::size_t from, std::size_t minUnits) {
  if (minUnits >= text.size() - from) return text.size();
  std::size_t end = units::LineEnd(text, from + std::max<std::size_t>(minUnits, 1) - 1);
  while (end < text.size()) {
    const std::size_t start = units::LineStart(text, end);
    if (!units::TrimsToEmpty(text.substr(start, end - start))) return end;
    end = units::LineEnd(text, end);
  }
  return text.size();
}

// UTF-16 as the editor holds it: UTF-16 text as it is, UTF-8 converted.
std::u16string_view AsUtf16(std::u16string_view text) { return text; }
std::u16string AsUtf16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// The user selects every line of the editor's text, from column 0 of the
// first line to the end, and picks the operation; the text must come out as
// `expected`.
void RunCommandOnText(std::u16string_view text, std::uint8_t code, std::u16string_view expected) {
  SimulatedHost host(text);
  const std::int32_t last = host.LineCount() - 1;
  host.Select(POINT{0, 0}, POINT{static_cast<LONG>(host.LineText(last).size()), last});
  HostWindow window(host);
  {
    TMenuChoice choice(code);
    OnCommand(window.Handle());
  }
  // The command stops any failure at its boundary, as the editor needs, and a
  // failed run leaves the text half written: check the result before it is
  // passed on.
  if (!host.TextEquals(expected)) throw std::runtime_error("the plug-in's command did not complete");
}

// One piece: the operation's result in the input's own units (no conversion
// back), once the command has made the same of it. A piece that the
// operation leaves as it is stays as it is without the editor.
template <class Unit>
std::basic_string<Unit> EditPiece(std::basic_string_view<Unit> piece, const TOperation& op) {
  std::basic_string<Unit> edited = ApplyBackwards(op, piece);
  if (edited != piece) {
    // Checked against the UTF-16 engine, quicker than converting `edited`
    // (the UTF-8 and UTF-16 engines agree, which a fuzz target checks).
    const auto text = AsUtf16(piece);
    RunCommandOnText(text, op.code, ApplyOperation(text, op.code));
  }
  return edited;
}

// Whether the operation leaves a piece as it is. UTF-8 is walked without
// output, so a long piece that stays is never copied; UTF-16 pieces take the
// editor's way.
bool Unchanged(std::string_view piece, const TOperation& op) {
  TNullSink none;
  TBlankLineStream walk(op);
  walk.Feed(piece, true, none);
  return !walk.Changed();
}
bool Unchanged(std::u16string_view, const TOperation&) { return false; }

// The plug-in reads the selection up to its first U+0000 and would leave
// the lines after it as they are, or garble them.
template <class Unit>
void RefuseNul(std::basic_string_view<Unit> lines) {
  if (lines.find(Unit(0)) != std::basic_string_view<Unit>::npos) {
    throw std::runtime_error("--lines cannot work on lines that hold a NUL character");
  }
}

// Where the pieces of the lines end, in order.
template <class Unit>
std::vector<std::size_t> PieceEnds(std::basic_string_view<Unit> lines, std::size_t pieceUnits) {
  std::vector<std::size_t> ends;
  for (std::size_t from = 0; from < lines.size(); from = ends.back()) ends.push_back(NextCut(lines, from, pieceUnits));
  return ends;
}

// Lines A to B go through the plug-in's command on the simulated editor, a
// piece of about pieceUnits at a time: each piece is the editor's whole text,
// all of it selected. The pieces are cut after non-blank lines, so the result
// is what one command over lines A to B gives, while the editor, the
// plug-in's copies and its line lists stay the size of a piece. Each part of
// the result goes to write() in order.
template <class Unit, class Write>
void RunCommandOnLines(std::basic_string_view<Unit> text, const TOperation& op, TLineRange range,
                       std::size_t pieceUnits, Write&& write) {
  const auto [begin, end] = RangeSpan(text, range);
  const std::basic_string_view<Unit> lines = text.substr(begin, end - begin);
  RefuseNul(lines);
  write(text.substr(0, begin));
  const std::vector<std::size_t> ends = PieceEnds(lines, pieceUnits);
  auto piece = [&](std::size_t k) {
    const std::size_t from = k == 0 ? 0 : ends[k - 1];
    return lines.substr(from, ends[k] - from);
  };
  // A few pieces stay on this thread (so a single piece never leaves it);
  // more go to up to eight threads, each with editors of its own, two
  // results ahead at most.
  if (ends.size() < 4) {
    for (std::size_t k = 0; k < ends.size(); ++k) {
      if (Unchanged(piece(k), op)) {
        write(piece(k));
      } else {
        write(std::basic_string_view<Unit>(EditPiece(piece(k), op)));
      }
    }
  } else {
    const unsigned threads = WorkerThreads();
    TOrderedPool<std::basic_string<Unit>> pool(threads);
    auto take = [&] { write(std::basic_string_view<Unit>(pool.TakeOldest())); };
    for (std::size_t k = 0; k < ends.size(); ++k) {
      pool.Add([&op, part = piece(k)] { return EditPiece(part, op); });
      while (pool.Waiting() > 3 * std::size_t{threads}) take();
    }
    while (pool.Waiting() > 0) take();
  }
  write(text.substr(end));
}

template <class Unit>
std::basic_string<Unit> RunCommandOnLines(std::basic_string_view<Unit> text, const TOperation& op, TLineRange range,
                                          std::size_t pieceUnits) {
  std::basic_string<Unit> out;
  out.reserve(text.size());
  RunCommandOnLines(text, op, range, pieceUnits, [&out](std::basic_string_view<Unit> part) { out.append(part); });
  return out;
}

template <class Unit>
std::basic_string<Unit> LimitOnLines(std::basic_string_view<Unit> text, std::size_t max, TLineRange range) {
  const auto [begin, end] = RangeSpan(text, range);
  std::basic_string<Unit> out(text.substr(0, begin));
  LimitBlankRunsTo(text.substr(begin, end - begin), max, out);
  out.append(text.substr(end));
  return out;
}

}  // namespace

std::optional<TLineRange> ParseLineRange(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = ParseLineNumber(text.substr(0, colon));
  const auto last = ParseLineNumber(text.substr(colon + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return TLineRange{*first, *last};
}

std::string TLineRangeEdit::Apply(std::string_view utf8) const {
  if (op_.IsLimit()) return LimitOnLines(utf8, op_.max, range_);
  return RunCommandOnLines(utf8, op_, range_, pieceUnits_);
}

void TLineRangeEdit::Emit(std::string_view utf8, const TByteSink& sink) const {
  if (op_.IsLimit()) {
    // The kept stretches go on from the text itself, the short ones gathered.
    const auto [begin, end] = RangeSpan(utf8, range_);
    TGatheringSink gathering(sink);
    gathering.Put(utf8.substr(0, begin));
    ForKeptLines(utf8.substr(begin, end - begin), op_.max, [&gathering](std::string_view kept) { gathering.Put(kept); });
    gathering.Put(utf8.substr(end));
    return gathering.Flush();
  }
  RunCommandOnLines(utf8, op_, range_, pieceUnits_, [&sink](std::string_view part) {
    if (!part.empty()) sink(part);
  });
}

TPieceResult EditPieceByCommand(std::string piece, const TOperation& op) {
  RefuseNul(std::string_view(piece));
  std::string edited = EditPiece(std::string_view(piece), op);
  if (edited == piece) return {std::move(piece), false};
  return {std::move(edited), true};
}

std::u16string TLineRangeEdit::Apply(std::u16string_view utf16) const {
  if (op_.IsLimit()) return LimitOnLines(utf16, op_.max, range_);
  return RunCommandOnLines(utf16, op_, range_, pieceUnits_);
}

}  // namespace cli
