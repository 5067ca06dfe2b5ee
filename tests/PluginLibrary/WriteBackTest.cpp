// The write-back against the simulated host: the exact message sequences of
// the documented examples and edges, with view coordinates equal to logical
// ones and with soft wrap, and the two faults of the literal write-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlankLineOperations.h"
#include "HostWindow.h"
#include "MessageTrace.h"
#include "PluginLibrary.h"
#include "WideStringRecordList.h"

namespace {

using Trace = std::vector<std::string>;

std::int32_t LineCount(const std::u16string& text) {
  TCommonStringRecordList lines;
  lines.SetText(text);
  return lines.Count();
}

// Ten long lines above the edited ones, so that with soft wrap every view
// row differs from its logical line.
const std::u16string kAbove = [] {
  std::u16string text;
  for (int i = 0; i < 10; ++i) text += u"0123456789AB\r\n";
  return text;
}();

class WriteBackTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { host.SetWrapWidth(GetParam()); }

  // The document kAbove + lines + below; lines starts at (0, 10).
  void Load(const std::u16string& lines, const std::u16string& below = u"") {
    host.SetText(kAbove + lines + below);
    host.SetWrapWidth(GetParam());
  }
  void Select(POINT anchor, POINT caret) {
    host.Select(anchor, caret);
    host.ClearLog();
  }
  void Replace(const std::u16string& newText) { ReplaceSelectionByLines(window.Handle(), newText); }

  std::string V(LONG x, LONG y) const { return trace::Point('V', host.LogicalToView({x, y})); }
  // The reads before the first edit.
  static Trace Head() {
    return {"seltext", "seltext", "start L", "start V", "end V", "caret? V"};
  }
  // Step 8 with the caret at the end: the new text from (0, 10) to `end`.
  Trace SelectForward(int length, POINT end) const {
    return {"caret L(0,10)", "length " + std::to_string(length), "start V", "end V",
            "select " + V(0, 10) + "->" + V(end.x, end.y)};
  }
  static Trace Join(Trace a, const Trace& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  void ExpectSelected(const std::u16string& text, POINT caret) const {
    EXPECT_EQ(host.SelectedText(), text);
    EXPECT_EQ(host.Caret().x, caret.x);
    EXPECT_EQ(host.Caret().y, caret.y);
  }

  SimulatedHost host{u"", SimulatedHost::Logging::On};
  HostWindow window{host};
};

// A forward selection of whole lines from (0, 10) to `caret`, replaced by
// `newText`: the exact edits between the reads and the final selection,
// which ends at `end` with the caret there.
struct ForwardCase {
  const char* name;
  std::u16string lines, below;
  POINT caret;
  std::u16string newText;
  Trace edits;
  POINT end;
};

const ForwardCase kForwardCases[] = {
    {"ContentChangeKeepsTheEditorsCrLf", u"a\r\ncd\r\nb\r\n", u"tail", {0, 13},
     u"a\r\n\r\nb\r\n",
     {"caret L(0,11)", "caret L(0,11)", "length 2", "insert \"\"", "caret L(0,12)",
      "caret L(0,13)"},
     {0, 13}},
    {"FewerLinesLastWithoutTerminator", u"a\r\n\r\n\r\nb", u"", {1, 13}, u"a\r\nb",
     {"caret L(0,11)", "caret L(0,11)", "length 2", "insert \"b\"", "length 3", "insert \"\""},
     {1, 11}},
    {"MoreLinesGoInOneInsertion", u"a\r\n\r\nb\r\n", u"tail", {0, 13}, u"a\r\n\r\n\r\nb\r\n",
     {"caret L(0,11)", "caret L(0,12)", "caret L(0,12)", "length 1", "insert \"\"",
      "caret L(0,13)", "insert \"b\\r\\n\""},
     {0, 14}},
    {"LoneLfLineIsReplacedWhole", u"a\ncd\n", u"tail", {0, 12}, u"a\n\n",
     {"caret L(0,11)", "caret L(0,11)", "length 3", "insert \"\\n\""},
     {0, 12}},
    {"IdenticalTextOnlyMovesTheCaret", u"a\r\nb\n", u"tail", {0, 12}, u"a\r\nb\n",
     {"caret L(0,11)", "caret L(0,12)"},
     {0, 12}},
};

TEST_P(WriteBackTest, ForwardSelectionsGiveTheirExactEdits) {
  for (const ForwardCase& c : kForwardCases) {
    SCOPED_TRACE(c.name);
    Load(c.lines, c.below);
    Select({0, 10}, c.caret);
    Replace(c.newText);
    EXPECT_EQ(trace::Lines(host),
              Join(Join(Head(), c.edits),
                   SelectForward(static_cast<int>(c.newText.size()), c.end)));
    EXPECT_EQ(host.Text(), kAbove + c.newText + c.below);
    ExpectSelected(c.newText, c.end);
  }
}

TEST_P(WriteBackTest, BothEmptyOnlyPlacesTheCaret) {
  Load(u"", u"tail");
  Select({0, 10}, {0, 10});
  Replace(u"");
  EXPECT_EQ(trace::Lines(host),
            Join(Head(), {"caret L(0,10)", "length 0", "start V", "end V",
                          "caret " + V(0, 10)}));
  EXPECT_EQ(host.Text(), kAbove + u"tail");
  EXPECT_FALSE(host.HasSelection());
}

TEST_P(WriteBackTest, EmptyOldTextTakesTheNewTextInOneInsertion) {
  Load(u"", u"tail");
  Select({0, 10}, {0, 10});
  Replace(u"x\r\n\r\n");
  EXPECT_EQ(trace::Lines(host),
            Join(Join(Head(), {"insert \"x\\r\\n\\r\\n\""}),
                 {"caret L(0,10)", "length 5", "start V", "end V",
                  // Start, end and caret coincided before: the selection runs backwards.
                  "select " + V(0, 12) + "->" + V(0, 10)}));
  EXPECT_EQ(host.Text(), kAbove + u"x\r\n\r\ntail");
}

TEST_P(WriteBackTest, BackwardSelectionEndsWithTheCaretAtTheStart) {
  Load(u"a\r\ncd\r\n", u"tail");
  Select({0, 12}, {0, 10});
  Replace(u"a\r\nc\r\n");
  EXPECT_EQ(trace::Lines(host),
            Join(Head(), {"caret L(0,11)", "caret L(0,11)", "length 2", "insert \"c\"",
                          "caret L(0,12)", "caret L(0,10)", "length 6", "start V", "end V",
                          "select " + V(0, 12) + "->" + V(0, 10)}));
  ExpectSelected(u"a\r\nc\r\n", {0, 10});
}

// Edits that only the resulting text and selection need to show: after the
// write-back the editor holds what was above, the new text, what was below,
// with the new text selected and the caret at the end where it stood.
struct EditCase {
  const char* name;
  std::u16string oldLines, below, newText;
};

const EditCase kEditCases[] = {
    {"TerminatorOnlyDiffers", u"a\r\nb\r\n", u"tail", u"a\nb\r\n"},
    {"LastLineLosesItsCrLf", u"a\r\nb\r\n", u"tail", u"a\r\nb"},
    {"ContentReplacedWithinCrLf", u"abc\r\nxyz\r\n", u"tail", u"abc\r\nX\r\n"},
    {"LoneCrWrittenJustBeforeTheTail", u"\n\n\r\nz\n", u"tail", u"q\r"},
    {"LoneCrBeforeAnOldLineOfText", u"\nx\n", u"tail", u"q\rx\n"},
    {"LoneCrBeforeLfThenMorePairs", u"\n\nx\ny\n", u"tail", u"q\rx\ny\n"},
    {"ManyPairsThenSurplusNewLines", u"a\rb\r\nc\n", u"tail", u"a\nb\rc\r\nd\n\r\n"},
    {"ManyPairsThenSurplusOldLines", u"a\rb\r\nc\n\r\n\n", u"tail", u"a\nb\rc\r\n"},
};

TEST_P(WriteBackTest, EditsGiveAboveNewTextBelow) {
  for (const EditCase& c : kEditCases) {
    for (bool forward : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (forward ? " forward" : " backward"));
      Load(c.oldLines, c.below);
      // The old lines all end in a terminator: they end at a line start.
      const POINT start{0, 10};
      const POINT end{0, 10 + LineCount(c.oldLines)};
      if (forward) {
        Select(start, end);
      } else {
        Select(end, start);
      }
      ASSERT_EQ(host.SelectedText(), c.oldLines);
      Replace(c.newText);
      EXPECT_EQ(host.Text(), kAbove + c.newText + c.below);
      EXPECT_EQ(host.SelectedText(), c.newText);
      EXPECT_EQ(host.Caret().y == 10 && host.Caret().x == 0, !forward);
    }
  }
}

// A selection of blank lines whose new text is empty: the old text is still
// selected when the surplus is removed, and the caret may stand at its end.
TEST_P(WriteBackTest, EmptyNewTextRemovesExactlyTheOldLines) {
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    Load(u"\r\n \r\n", u"tail");
    if (forward) {
      Select({0, 10}, {0, 12});
    } else {
      Select({0, 12}, {0, 10});
    }
    Replace(ApplyOperation(host.SelectedText(), 1));
    EXPECT_EQ(trace::Lines(host),
              Join(Head(), {"caret L(0,10)", "length 5", "insert \"\"", "caret L(0,10)",
                            "length 0", "start V", "end V", "caret " + V(0, 10)}));
    EXPECT_EQ(host.Text(), kAbove + u"tail");
  }
}

// LF, LF, q CR, z: deleting the blank lines writes q CR over the first LF,
// and the editor would read it with the next LF as one CR LF line.
TEST_P(WriteBackTest, LoneCrBeforeAnLfLineWritesTheRestInOneEdit) {
  Load(u"\n\nq\rz");
  Select({0, 10}, {1, 13});
  Replace(ApplyOperation(host.SelectedText(), 1));
  EXPECT_EQ(trace::Lines(host),
            Join(Join(Head(), {"caret L(0,10)", "length 5", "insert \"q\\rz\""}),
                 SelectForward(3, {1, 11})));
  EXPECT_EQ(host.Text(), kAbove + u"q\rz");
  ExpectSelected(u"q\rz", {1, 11});
}

// A first new line of LF alone below a line that ends in a lone CR joins
// that line; the operations never write one, but the write-back must not
// count lines after it.
TEST_P(WriteBackTest, LeadingLfBelowALoneCrWritesTheRestInOneEdit) {
  Load(u"a\r \n \n", u"b");
  Select({0, 11}, {0, 13});
  Replace(u"\n\n");
  const Trace lines = trace::Lines(host);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(Trace(lines.begin(), lines.begin() + 9),
            Join(Head(), {"caret L(0,11)", "length 4", "insert \"\\n\\n\""}));
  EXPECT_EQ(host.Text(), kAbove + u"a\r\n\nb");
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Unwrapped, WriteBackTest, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(SoftWrap, WriteBackTest, ::testing::Values(5));
