// The six blank-line operations for any code-unit type: UTF-16 in the
// plug-in and in the command-line tool's whole UTF-16 texts. The tool edits
// bytes with a forward walk of its own (cli/edit/BlankLineStream.h); its
// tests hold that walk against this engine run on UTF-8.
//
// The walk goes from the last line up with a blank run (BlankRun.h) and closes
// each run by the rules of its operation, exactly as an in-place edit of a
// line list would. Instead of editing a list (every deletion or insertion
// shifting all lines behind it), the walk emits the lines that the edited list
// would hold, last first, as pieces of the input or the constant CR LF.
// Contiguous input pieces merge, so an unchanged stretch costs one piece
// however long it is. The pieces are then copied out front to back: linear
// time in all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BlankRun.h"
#include "LineSplit.h"
#include "StringUnitLight.h"

enum TOperationCode : std::uint8_t {
  opDeleteBlankLines = 1,
  opCollapseBlankRuns = 2,
  opShrinkBlankRuns = 3,
  opDoubleBlankRuns = 4,
  opGrowBlankRuns = 5,
  opEmptyWhitespaceLines = 6,
};

namespace units {

// CR LF repeated: the lines a run gains go out as one piece of it (one piece
// per kPairs lines), not one piece each.
template <class Unit>
struct TCrLfRun {
  static constexpr std::size_t kPairs = 4096;
  Unit units[2 * kPairs];
  constexpr TCrLfRun() : units() {
    for (std::size_t i = 0; i < kPairs; ++i) {
      units[2 * i] = Unit('\r');
      units[2 * i + 1] = Unit('\n');
    }
  }
  bool Holds(const Unit* p) const { return p >= units && p < units + 2 * kPairs; }
};

template <class Unit>
inline constexpr TCrLfRun<Unit> kCrLfRun{};

// U+3000 as the plug-in (UTF-16) and the tool (UTF-8) write it. The tool
// passes its own bytes for cp932 (81 40) and EUC-JP (A1 A1).
template <class Unit>
constexpr std::basic_string_view<Unit> FullWidthSpace() {
  if constexpr (sizeof(Unit) == 1) {
    return "\xE3\x80\x80";
  } else {
    return u"\u3000";
  }
}

// A line that operation 6 empties: zero or more spaces, tabs and full-width
// spaces (fullWidthSpace, not empty), then exactly CR LF. (Trimming those
// three characters from both ends leaves exactly CR LF.) The line is read
// from its start and stops at its first other character, so a byte inside a
// multi-byte character is never taken for the start of a full-width space.
template <class Unit>
bool IsWhitespaceOnlyCrLfLine(std::basic_string_view<Unit> line,
                              std::basic_string_view<Unit> fullWidthSpace = FullWidthSpace<Unit>()) {
  const std::size_t n = line.size();
  if (n < 2 || line[n - 2] != Unit('\r') || line[n - 1] != Unit('\n')) return false;
  const std::basic_string_view<Unit> body = line.substr(0, n - 2);
  for (std::size_t i = 0; i < body.size();) {
    if (body[i] == Unit(' ') || body[i] == Unit('\t')) {
      ++i;
    } else if (body.substr(i).starts_with(fullWidthSpace)) {
      i += fullWidthSpace.size();
    } else {
      return false;
    }
  }
  return true;
}

// The result text, gathered back to front as pieces.
template <class Unit>
class TPieceWriter {
 public:
  using View = std::basic_string_view<Unit>;

  // Emits a piece that comes before every piece emitted so far.
  void Prepend(View piece) {
    if (piece.empty()) return;
    // Merge with the previous piece when this one ends where it begins
    // (input only: pieces of CR LF runs all start at the same place).
    if (!pieces_.empty() && piece.data() + piece.size() == pieces_.back().data() &&
        !kCrLfRun<Unit>.Holds(piece.data()) && !kCrLfRun<Unit>.Holds(pieces_.back().data())) {
      View& back = pieces_.back();
      back = View(piece.data(), piece.size() + back.size());
    } else {
      pieces_.push_back(piece);
    }
    total_ += piece.size();
  }

  void PrependCrLf(std::size_t times = 1) {
    while (times > 0) {
      const std::size_t pairs = times < TCrLfRun<Unit>::kPairs ? times : TCrLfRun<Unit>::kPairs;
      Prepend(View(kCrLfRun<Unit>.units, 2 * pairs));
      times -= pairs;
    }
  }

  // Appends the result, front to back, to out.
  void WriteTo(std::basic_string<Unit>& out) const {
    out.reserve(out.size() + total_);
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) out.append(*it);
  }

 private:
  std::vector<View> pieces_;
  std::size_t total_ = 0;
};

// Applies operation `code` to text and appends the result to out. Codes
// outside 1 to 6 append nothing. Only operation 6 reads fullWidthSpace.
template <class Unit>
void ApplyOperationTo(std::basic_string_view<Unit> text, std::uint8_t code,
                      std::basic_string<Unit>& out,
                      std::basic_string_view<Unit> fullWidthSpace = FullWidthSpace<Unit>()) {
  using View = std::basic_string_view<Unit>;
  if (code < opDeleteBlankLines || code > opEmptyWhitespaceLines) return;

  TPieceWriter<Unit> writer;

  if (code == opDeleteBlankLines || code == opEmptyWhitespaceLines) {
    // Line by line, no runs.
    ForEachLineBackwards(text, [&](View line, bool) {
      if (code == opDeleteBlankLines) {
        if (!TrimsToEmpty(line)) writer.Prepend(line);
      } else if (IsWhitespaceOnlyCrLfLine(line, fullWidthSpace)) {
        writer.PrependCrLf();
      } else {
        writer.Prepend(line);
      }
    });
    writer.WriteTo(out);
    return;
  }

  // The run's own lines, kept for operations 4 and 5 which leave them in place.
  // They are one contiguous stretch of the text: [runTop, runBottom).
  // 64-bit indices: the tool's texts may hold more lines than a line list.
  TBasicBlankRun<std::int64_t> run;
  ResetRun(run);
  const Unit* runTop = nullptr;
  const Unit* runBottom = nullptr;
  // The walk needs no line count first: a line's index is measured down from
  // a fixed origin far above any text, and a run only uses differences.
  constexpr std::int64_t kOrigin = INT64_MAX / 2;
  std::int64_t n = kOrigin + 1;

  auto closeRun = [&]() {
    if (run.Last == -1) return;
    const std::size_t k =
        run.First == -1 ? 1 : static_cast<std::size_t>(run.Last - run.First) + 1;
    switch (code) {
      case opCollapseBlankRuns:
        writer.PrependCrLf();
        break;
      case opShrinkBlankRuns:
        writer.PrependCrLf(k - 1);
        break;
      case opDoubleBlankRuns:
        writer.PrependCrLf(k);
        writer.Prepend(View(runTop, static_cast<std::size_t>(runBottom - runTop)));
        break;
      case opGrowBlankRuns:
        writer.PrependCrLf();
        writer.Prepend(View(runTop, static_cast<std::size_t>(runBottom - runTop)));
        break;
    }
  };

  ForEachLineBackwards(text, [&](View line, bool isFirst) {
    --n;
    const bool blank = TrimsToEmpty(line);
    if (blank && !isFirst) {
      if (run.Last == -1) runBottom = line.data() + line.size();
      runTop = line.data();
      ExtendRun(run, n);
      return;
    }
    if (isFirst && blank) {
      if (run.Last == -1) runBottom = line.data() + line.size();
      runTop = line.data();
      ExtendRun(run, n);
    }
    closeRun();
    ResetRun(run);
    if (!blank) writer.Prepend(line);
  });
  writer.WriteTo(out);
}

template <class Unit>
std::basic_string<Unit> ApplyOperationTo(std::basic_string_view<Unit> text, std::uint8_t code) {
  std::basic_string<Unit> out;
  ApplyOperationTo(text, code, out);
  return out;
}

}  // namespace units
