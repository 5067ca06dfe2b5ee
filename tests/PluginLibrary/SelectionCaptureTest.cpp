// Widening the selection to whole lines against the simulated host: exact
// message sequences, with view coordinates equal to logical ones and with
// soft wrap, and where the caret ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostWindow.h"
#include "MessageTrace.h"
#include "PluginLibrary.h"

namespace {

using Trace = std::vector<std::string>;

// `count` lines of twelve characters (three rows each at wrap width 5), the
// last one without terminator when `lastEnds` is false.
std::u16string LongLines(int count, bool lastEnds) {
  // Each line is twelve units, so at wrap width 5 it takes rows of 5, 5 and 2 columns, and every
  // view row below the first line differs from its logical line.
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    text += u"0123456789AB";
    if (i + 1 < count || lastEnds) text += u"\r\n";
  }
  return text;
}

// caretAtEnd says whether the caret must end at the widened end. endMoves adds a "count L" read to
// the trace. readsLastLine adds two reads of line `end.y`, which lets the widened end land at that
// line's length.
struct WidenCase {
  const char* name;
  std::u16string text;
  POINT anchor, caret;  // logical, before
  POINT start, end;     // logical, after
  bool caretAtEnd;
  bool endMoves;
  bool readsLastLine;
};

const WidenCase kWidenCases[] = {
    {"WithinALineNotLast", LongLines(10, true), {3, 5}, {7, 5}, {0, 5}, {0, 6}, true, true, false},
    {"WithinALineBackwards", LongLines(10, true), {7, 5}, {3, 5}, {0, 5}, {0, 6}, false, true, false},
    {"WithinTheLastLine", LongLines(6, false), {3, 5}, {7, 5}, {0, 5}, {12, 5}, true, true, true},
    {"EndsAtColumn0", LongLines(10, true), {3, 5}, {0, 8}, {0, 5}, {0, 8}, true, false, false},
    {"EndsAtColumn0Backwards", LongLines(10, true), {0, 8}, {3, 5}, {0, 5}, {0, 8}, false, false, false},
    {"EndsInsideALine", LongLines(10, true), {3, 5}, {2, 8}, {0, 5}, {0, 9}, true, true, false},
    {"EndsInsideTheLastLine", LongLines(10, false), {3, 5}, {2, 9}, {0, 5}, {12, 9}, true, true, true},
    // Start, end and caret coincide: the flag is false, so backwards.
    {"NothingSelected", LongLines(10, true), {4, 2}, {4, 2}, {0, 2}, {0, 3}, false, true, false},
    {"EmptyLineAfterTheFinalTerminator", LongLines(3, true), {0, 3}, {0, 3}, {0, 3}, {0, 3}, false, true, true},
    {"OneEmptyLine", u"", {0, 0}, {0, 0}, {0, 0}, {0, 0}, false, true, true},
};

// The parameter pairs a wrap width (0 or 5) with a case. V converts through the host itself, so
// the expected view points match whichever wrap is set.
class WidenTest : public ::testing::TestWithParam<std::tuple<int, WidenCase>> {
 protected:
  std::string V(POINT p) const { return trace::Point('V', host.LogicalToView(p)); }
  SimulatedHost host{u"", SimulatedHost::Logging::On};
  HostWindow window{host};
};

TEST_P(WidenTest, TakesInWholeLinesAndKeepsTheCaretsEnd) {
  const auto& [wrap, c] = GetParam();
  host.SetText(c.text);
  host.SetWrapWidth(wrap);
  host.Select(c.anchor, c.caret);
  // Setup sends its own messages, and clearing the log leaves only those of
  // ExpandSelectionToLines.
  host.ClearLog();

  ExpandSelectionToLines(window.Handle());

  // These five reads always come first, in this order, whatever the case.
  Trace expected{"start L", "end L", "start V", "end V", "caret? V"};
  if (c.endMoves) expected.push_back("count L");
  if (c.readsLastLine) {
    const std::string line = "line " + std::to_string(c.end.y);
    expected.insert(expected.end(), {line, line});
  }
  // This holds only when the widened range is empty, as in OneEmptyLine and
  // EmptyLineAfterTheFinalTerminator, both (0,y)..(0,y).
  const bool empty = c.start.x == c.end.x && c.start.y == c.end.y;
  expected.insert(expected.end(), {"toview " + trace::Point('L', c.start),
                                   "toview " + trace::Point('L', c.end),
                                   "select " + V(c.start) + "->" + V(c.end), "start V", "end V"});
  // The final message either places the caret, keeps the start-to-end selection, or reselects
  // end-to-start so that the caret lands on the start.
  if (empty) {
    expected.push_back("caret " + V(c.start));
  } else if (c.caretAtEnd) {
    expected.push_back("select " + V(c.start) + "->" + V(c.end));
  } else {
    expected.push_back("select " + V(c.end) + "->" + V(c.start));
  }
  EXPECT_EQ(trace::Lines(host), expected);

  // The host's resulting caret and anchor must agree with the direction chosen above, in logical
  // coordinates.
  const POINT caret = c.caretAtEnd ? c.end : c.start;
  const POINT anchor = c.caretAtEnd ? c.start : c.end;
  EXPECT_EQ(trace::Point('L', host.Caret()), trace::Point('L', caret));
  EXPECT_EQ(trace::Point('L', host.Anchor()), trace::Point('L', anchor));
}

INSTANTIATE_TEST_SUITE_P(
    ExpandSelectionToLines, WidenTest,
    ::testing::Combine(::testing::Values(0, 5), ::testing::ValuesIn(kWidenCases)),
    [](const auto& info) {
      // Names become, for example, WithinALineNotLast_SoftWrap for width 5 and _Unwrapped for
      // width 0.
      return std::string(std::get<1>(info.param).name) +
             (std::get<0>(info.param) ? "_SoftWrap" : "_Unwrapped");
    });

}  // namespace
