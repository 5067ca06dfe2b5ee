#include "PluginLibrary.h"

#include <algorithm>
#include <utility>

#include "FirstNul.h"
#include "WideStringRecordList.h"

namespace {

bool SamePoint(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// The buffer of the second call of a two-call read: `size` units and a NUL,
// at least the NUL, so its address is never null.
WideString ReadBuffer(std::int32_t size) {
  const std::size_t units = size > 0 ? static_cast<std::size_t>(size) : 0;
  return WideString(units + 1, u'\0');
}

// What the host wrote: the text ends at the first NUL, whether or not the
// size it answered counted one. Cut in place: no second copy of the text.
WideString UpToFirstNul(WideString buffer) {
  buffer.resize(FirstNul(buffer.data(), buffer.size()));
  return buffer;
}

void PlaceCaret(HWND editor, POINT logical) { SendSetCaretPos(editor, POS_LOGICAL, &logical); }

POINT LineStartPoint(std::int32_t line) { return POINT{0, line}; }

std::int32_t Length(WideView text) { return static_cast<std::int32_t>(text.size()); }

// Lengths of lines [first, Count) summed: the units an edit over them selects.
std::int32_t LengthFrom(const TCommonStringRecordList& lines, std::int32_t first) {
  std::int32_t sum = 0;
  for (std::int32_t i = first; i < lines.Count(); ++i) sum += Length(lines.At(i));
  return sum;
}

// Lines [first, Count) joined.
WideString TextFrom(const TCommonStringRecordList& lines, std::int32_t first) {
  WideString text;
  for (std::int32_t i = first; i < lines.Count(); ++i) text += lines.At(i);
  return text;
}

void InsertText(HWND editor, const WideString& text) {
  // c_str() of an empty string is an empty text, never null.
  SendInsertString(editor, text.c_str());
}

// The editor joins a lone CR and the LF after it into one CR LF terminator,
// so writing new line i whole merges two logical lines, and every later line
// number is off by one, when
// - it ends in a lone CR and the next old line, still in the editor, is LF;
// - it is the first line, starts at column 0 below line 0 and begins with LF:
//   the line above may end in a lone CR (its end is not read).
// Later new lines follow the new line before them, and the split never leaves
// a lone CR before an LF.
bool WriteJoinsLines(const TCommonStringRecordList& oldLines, const WideString& newLine,
                     std::int32_t i, POINT start) {
  if (GetLineBreakKind(newLine) == lbCR && oldLines.At(i + 1).front() == u'\n') return true;
  return i == 0 && start.x == 0 && start.y > 0 && newLine.front() == u'\n';
}

// One pair whose lines differ, the caret being placed at `at` first.
void WritePair(HWND editor, const WideString& oldLine, const WideString& newLine, POINT at,
               std::int32_t nextLine) {
  PlaceCaret(editor, at);
  if (GetLineBreakKind(oldLine) != lbCRLF || GetLineBreakKind(newLine) != lbCRLF) {
    // Whole line, terminator included; the caret stays after the new line.
    SendSetSelLength(editor, Length(oldLine));
    InsertText(editor, newLine);
    return;
  }
  // Both end in CR LF: only the content changes, the editor's CR LF stays.
  SendSetSelLength(editor, Length(oldLine) - 2);
  InsertText(editor, newLine.substr(0, newLine.size() - 2));
  PlaceCaret(editor, LineStartPoint(nextLine));
}

// Surplus lines at the caret: new ones inserted, old ones removed in one edit.
void WriteTail(HWND editor, const TCommonStringRecordList& oldLines,
               const TCommonStringRecordList& newLines, std::int32_t n) {
  if (oldLines.Count() < newLines.Count()) {
    InsertText(editor, TextFrom(newLines, n));
  } else if (newLines.Count() < oldLines.Count()) {
    SendSetSelLength(editor, LengthFrom(oldLines, n));
    InsertText(editor, WideString());
  }
}

struct WriteStart {
  POINT start;      // logical, read before the first edit
  bool caretAtEnd;  // the direction before the first edit
};

// Writes newText over the selected lines pair by pair; the line lists live
// only for this call.
WriteStart WriteLines(HWND editor, WideView newText) {
  TCommonStringRecordList oldLines;
  TCommonStringRecordList newLines;
  oldLines.SetText(GetSelectedText(editor));
  newLines.SetText(newText);

  WriteStart ws{};
  SendGetSelStart(editor, POS_LOGICAL, &ws.start);
  ws.caretAtEnd = IsCaretAtSelEnd(editor);
  const POINT s = ws.start;

  const std::int32_t n = std::min(oldLines.Count(), newLines.Count());
  for (std::int32_t i = 0; i < n; ++i) {
    const POINT at{i == 0 ? s.x : 0, s.y + i};
    // References: a copy of every line would cost two allocations a line.
    const WideString& oldLine = oldLines.At(i);
    const WideString& newLine = newLines.At(i);
    if (oldLine == newLine) {
      PlaceCaret(editor, LineStartPoint(s.y + i + 1));
      continue;
    }
    if (i + 1 < n && WriteJoinsLines(oldLines, newLine, i, s)) {
      // The rest in one edit, so that no later step counts lines.
      PlaceCaret(editor, at);
      SendSetSelLength(editor, LengthFrom(oldLines, i));
      InsertText(editor, TextFrom(newLines, i));
      return ws;
    }
    WritePair(editor, oldLine, newLine, at, s.y + i + 1);
  }
  // With no pair written the old text is still selected, and the length
  // message would count from the caret, which may stand at its end.
  if (n == 0 && oldLines.Count() > 0) PlaceCaret(editor, s);
  WriteTail(editor, oldLines, newLines, n);
  return ws;
}

}  // namespace

WideString GetSelectedText(HWND editor) {
  const std::int32_t size = SendGetSelText(editor, 0, nullptr);
  WideString buffer = ReadBuffer(size);
  SendGetSelText(editor, size, buffer.data());
  return UpToFirstNul(std::move(buffer));
}

WideString GetLineText(HWND editor, std::int32_t line) {
  LineRequest request{0, 1, line};
  const std::int32_t size = SendGetLine(editor, &request, nullptr);
  WideString buffer = ReadBuffer(size);
  // The host may have written into the record: fill it anew.
  request = LineRequest{size, 1, line};
  SendGetLine(editor, &request, buffer.data());
  return UpToFirstNul(std::move(buffer));
}

void SelectRange(HWND editor, POINT first, POINT second) {
  // By value: the host never writes into the caller's points.
  if (SamePoint(first, second)) {
    SendSetCaretPos(editor, POS_VIEW, &first);
  } else {
    SendSetSelection(editor, &first, &second);
  }
}

bool IsCaretAtSelEnd(HWND editor) {
  POINT start{};
  POINT end{};
  POINT caret{};
  SendGetSelStart(editor, POS_VIEW, &start);
  SendGetSelEnd(editor, POS_VIEW, &end);
  SendGetCaretPos(editor, POS_VIEW, &caret);
  // Start first: a selection whose ends and caret coincide counts as backwards.
  if (SamePoint(caret, start)) return false;
  return SamePoint(caret, end);
}

void RestoreSelectionDirection(HWND editor, bool caretAtEnd) {
  POINT start{};
  POINT end{};
  SendGetSelStart(editor, POS_VIEW, &start);
  SendGetSelEnd(editor, POS_VIEW, &end);
  if (caretAtEnd) {
    SelectRange(editor, start, end);
  } else {
    SelectRange(editor, end, start);
  }
}

namespace {

// The count is unsigned; a negative line is never the last, and with no lines
// none is.
bool IsLastLine(std::int32_t line, std::uint32_t lineCount) {
  return lineCount >= 1 && line >= 0 && static_cast<std::uint32_t>(line) == lineCount - 1;
}

// The end taken out to the end of its line: the line's length on the last
// line, else the start of the next line, terminator included.
void MoveEndToLineEnd(HWND editor, POINT& end) {
  const auto lineCount = static_cast<std::uint32_t>(SendGetLineCount(editor, POS_LOGICAL));
  if (IsLastLine(end.y, lineCount)) {
    end.x = Length(GetLineText(editor, end.y));
  } else {
    end.x = 0;
    end.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(end.y) + 1u);
  }
}

}  // namespace

void ExpandSelectionToLines(HWND editor) {
  POINT start{};
  POINT end{};
  SendGetSelStart(editor, POS_LOGICAL, &start);
  SendGetSelEnd(editor, POS_LOGICAL, &end);
  const bool caretAtEnd = IsCaretAtSelEnd(editor);

  start.x = 0;
  // A selection over several lines that ends at column 0 leaves that line out.
  if (end.y == start.y || end.x != 0) MoveEndToLineEnd(editor, end);

  SendLogicalToView(editor, &start);
  SendLogicalToView(editor, &end);
  // Sent even when the points coincide.
  SendSetSelection(editor, &start, &end);
  RestoreSelectionDirection(editor, caretAtEnd);
}

void ReplaceSelectionByLines(HWND editor, WideView newText) {
  const WriteStart ws = WriteLines(editor, newText);
  PlaceCaret(editor, ws.start);
  SendSetSelLength(editor, Length(newText));
  RestoreSelectionDirection(editor, ws.caretAtEnd);
}
