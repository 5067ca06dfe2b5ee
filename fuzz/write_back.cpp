// Any document, any selection widened to whole lines (either direction), any
// operation, with and without soft wrap, on the simulated host: after the
// write-back the document is the text above, the operation's result and the
// text below, the result is selected, and the caret stays at its end.
//
// Input: operation code (taken modulo 8, so the unknown codes 0 and 7 write
// an empty result), wrap width (modulo 8, 0 none; bit 3 set: the host answers
// text sizes without the NUL), anchor line and column,
// caret line and column, then the document: a byte below 0x80 picks one of a
// few telling characters, any other byte takes the next two as a raw code
// unit (U+0000 left out: the host's texts end there).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BlankLineOperations.h"
#include "FuzzCheck.h"
#include "HostWindow.h"
#include "LineSplit.h"
#include "MessageTrace.h"
#include "PluginLibrary.h"

namespace {

constexpr char16_t kAlphabet[] = {u'\r', u'\n', u'\r', u'\n', u' ', u'\t', u'\u3000', u'a',
                                  u'b',  u'\x0B', u'\x0C', u'\x1F', u'\u00A0', 0xD83D, 0xDE00, u'x'};

std::u16string Document(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80) {
      text += kAlphabet[data[i] % std::size(kAlphabet)];
    } else if (i + 2 < size) {
      const auto unit = static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
      if (unit != 0) text += unit;
      i += 2;
    }
  }
  return text;
}

// Offsets at which the editor's logical lines start; a final terminator
// opens an empty last line.
std::vector<std::size_t> LogicalLineStarts(std::u16string_view text) {
  std::vector<std::size_t> starts{0};
  std::size_t end = 0;
  units::ForEachLine(text, [&](std::u16string_view line) {
    end += line.size();
    if (units::LineBreakKind(line) != lbNone) starts.push_back(end);
  });
  return starts;
}

bool Before(POINT a, POINT b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

struct TRange {
  std::size_t start, end;  // offsets into the document
};

// The whole lines that widening the selection from `first` to `last` takes:
// a selection over several lines that ends at column 0 leaves that line out.
TRange WholeLines(const std::vector<std::size_t>& starts, std::size_t textSize, POINT first,
                  POINT last) {
  TRange range{starts[first.y], starts[last.y]};
  if (first.y == last.y || last.x != 0) {
    range.end = static_cast<std::size_t>(last.y) + 1 < starts.size() ? starts[last.y + 1] : textSize;
  }
  return range;
}

POINT PointIn(const SimulatedHost& host, std::uint8_t lineByte, std::uint8_t columnByte) {
  const std::int32_t line = lineByte % host.LineCount();
  const auto columns = static_cast<std::int32_t>(host.LineText(line).size()) + 1;
  return POINT{columnByte % columns, line};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const auto code = static_cast<std::uint8_t>(data[0] % 8);
  const std::int32_t wrap = data[1] % 8;
  const std::u16string doc = Document(data + 6, size - 6);

  SimulatedHost host(doc);
  host.SetLogging(false);
  host.SetWrapWidth(wrap);
  host.SetSelectionTextSizeIncludesNul((data[1] & 8) == 0);
  HostWindow window(host);

  const std::vector<std::size_t> starts = LogicalLineStarts(doc);
  FUZZ_CHECK(host.LineCount() == static_cast<std::int32_t>(starts.size()));
  const POINT anchor = PointIn(host, data[2], data[3]);
  const POINT caret = PointIn(host, data[4], data[5]);
  host.Select(anchor, caret);
  const bool caretAtEnd = Before(anchor, caret);
  fuzz::CaseNote() = "doc " + trace::Text(doc) + " anchor " + trace::Point('L', anchor) +
                     " caret " + trace::Point('L', caret) + " code " + std::to_string(code) +
                     " wrap " + std::to_string(wrap);

  ExpandSelectionToLines(window.Handle());
  const TRange lines = WholeLines(starts, doc.size(), caretAtEnd ? anchor : caret,
                                  caretAtEnd ? caret : anchor);
  const std::u16string selected = doc.substr(lines.start, lines.end - lines.start);
  FUZZ_CHECK(host.SelectedText() == selected);
  if (!selected.empty()) FUZZ_CHECK(Before(host.Anchor(), host.Caret()) == caretAtEnd);

  const std::u16string result = ApplyOperation(selected, code);
  ReplaceSelectionByLines(window.Handle(), result);
  const std::u16string suffix = doc.substr(lines.end);
  FUZZ_CHECK(host.Text() == doc.substr(0, lines.start) + result + suffix);

  // A result that ends in a lone CR above a line that begins with LF joins it
  // into one CR LF, and no editor position lies between the two.
  if (units::LineBreakKind(std::u16string_view(result)) == lbCR && !suffix.empty() &&
      suffix.front() == u'\n') {
    return 0;
  }
  FUZZ_CHECK(host.SelectedText() == result);
  if (!result.empty()) FUZZ_CHECK(Before(host.Anchor(), host.Caret()) == caretAtEnd);
  return 0;
}
