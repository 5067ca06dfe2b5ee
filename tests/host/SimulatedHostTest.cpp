/*
 * Exercises SimulatedHost by handing its HandleMessage the same messages a plugin would send, then
 * checking the answer and the host's state through its accessors. The fixture builds one logging
 * host over a four-line text ("ab", "cd", "ef", "gh"), and each test sets the caret, selection or
 * text before sending. Points are {column, line}, and out-parameters travel as addresses packed
 * into WPARAM or LPARAM by W and L. A handled message answers 1; an unknown message or a missing
 * out pointer answers 0.
 */
#include "SimulatedHost.h"
#include "PointMatchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Packs an address into a message parameter, as a real send carries pointers to points, requests
// and buffers.
WPARAM W(const void* p) { return reinterpret_cast<WPARAM>(p); }
LPARAM L(const void* p) { return reinterpret_cast<LPARAM>(p); }

// Three lines of every terminator kind but lone CR, and one with it.
constexpr std::u16string_view kText = u"ab\r\ncd\nef\rgh";

class HostTest : public ::testing::Test {
 protected:
  // Logging is on so tests can read the decoded record of each message; no wrap width is set, so
  // view and logical points agree in this fixture.
  SimulatedHost host{kText, SimulatedHost::Logging::On};
  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return host.HandleMessage(msg, wParam, lParam);
  }
  // The {-7,-7} sentinel stays in place if a handler answers 1 without writing, so the comparison
  // after it catches that.
  POINT Read(UINT msg, WPARAM kind) {
    POINT out{-7, -7};
    EXPECT_EQ(Send(msg, kind, L(&out)), 1);
    return out;
  }
};

// Start and end are the earlier and later of anchor and caret in either direction; the selection
// type is 1 when they differ and 0 when they coincide.
TEST_F(HostTest, ReportsCaretAndTheSelectionEndsWhicheverEndHoldsTheCaret) {
  struct Case {
    POINT anchor;
    POINT caret;
    POINT start;
    POINT end;
    LRESULT selType;
  };
  const std::vector<Case> cases = {
      {{1, 0}, {1, 2}, {1, 0}, {1, 2}, 1},  // forward
      {{1, 2}, {1, 0}, {1, 0}, {1, 2}, 1},  // backward
      {{2, 1}, {2, 1}, {2, 1}, {2, 1}, 0},  // nothing selected: both are the caret
  };
  for (const Case& c : cases) {
    host.Select(c.anchor, c.caret);
    for (WPARAM kind : {POS_LOGICAL, POS_VIEW}) {
      EXPECT_EQ(Read(HOSTMSG_GET_CARET_POS, kind), c.caret);
      EXPECT_EQ(Read(HOSTMSG_GET_SEL_START, kind), c.start);
      EXPECT_EQ(Read(HOSTMSG_GET_SEL_END, kind), c.end);
    }
    EXPECT_EQ(Send(HOSTMSG_GET_SEL_TYPE), c.selType);
  }
}

// The host answers 1 to the status query until SetQueryStatusAnswer changes it, and it records
// handed-back values in arrival order.
TEST_F(HostTest, AnswersCountsStatusAndUnknownMessages) {
  EXPECT_EQ(Send(HOSTMSG_GET_LINE_COUNT, POS_LOGICAL), 4);
  EXPECT_EQ(Send(HOSTMSG_GET_LINE_COUNT, POS_VIEW), 4);
  EXPECT_EQ(Send(HOSTMSG_QUERY_STATUS, HOSTCMD_PLUGIN_STATUS, 0), 1);
  host.SetQueryStatusAnswer(0x100);  // low byte zero: disabled
  EXPECT_EQ(Send(HOSTMSG_QUERY_STATUS, HOSTCMD_PLUGIN_STATUS, 0), 0x100);
  // A message number the host does not handle answers 0.
  EXPECT_EQ(Send(0x803), 0);
  EXPECT_EQ(Send(HOSTMSG_GET_CARET_POS, POS_LOGICAL, 0), 0);  // no out point
  EXPECT_EQ(Send(HOSTMSG_HAND_BACK_VALUE, 0xDEADBEEF), 1);
  EXPECT_EQ(Send(HOSTMSG_HAND_BACK_VALUE, 7), 1);
  EXPECT_THAT(host.HandedBackValues(), ::testing::ElementsAre(0xDEADBEEFu, 7u));
}

// The line is clamped to 0..3 and the column to 0..line length: {99,1} lands at the end of "cd",
// {2,1}, and {5,99} at the end of "gh", {2,3}.
TEST_F(HostTest, SetCaretPosClampsAndClearsTheSelection) {
  struct Case {
    POINT in;
    POINT caret;
  };
  const std::vector<Case> cases = {
      {{1, 1}, {1, 1}}, {{99, 1}, {2, 1}}, {{5, 99}, {2, 3}},
      {{-3, -1}, {0, 0}}, {{2, 0}, {2, 0}},  // column 2 of "ab": before its CR LF
  };
  for (const Case& c : cases) {
    for (WPARAM kind : {POS_LOGICAL, POS_VIEW}) {
      // Every case starts from a fresh selection, so each send must be the thing that clears it.
      host.Select({0, 0}, {2, 2});
      EXPECT_EQ(Send(HOSTMSG_SET_CARET_POS, kind, L(&c.in)), 1);
      EXPECT_EQ(host.Caret(), c.caret);
      EXPECT_FALSE(host.HasSelection());
    }
  }
}

// Select all puts the anchor at the start and the caret after "gh", the last line's end; a status
// code or an unknown number sent as a command answers 0 and leaves the selection.
TEST_F(HostTest, CommandsSelectAllCancelOrDoNothing) {
  host.SetCaret({1, 1});
  EXPECT_EQ(Send(HOSTMSG_EXEC_COMMAND, HOSTCMD_SELECT_ALL), 1);
  EXPECT_EQ(host.Anchor(), (POINT{0, 0}));
  EXPECT_EQ(host.Caret(), (POINT{2, 3}));
  EXPECT_EQ(host.SelectedText(), kText);

  EXPECT_EQ(Send(HOSTMSG_EXEC_COMMAND, HOSTCMD_PLUGIN_STATUS), 0);
  EXPECT_EQ(Send(HOSTMSG_EXEC_COMMAND, 1234), 0);
  EXPECT_EQ(host.SelectedText(), kText);

  EXPECT_EQ(Send(HOSTMSG_EXEC_COMMAND, HOSTCMD_CANCEL_SELECTION), 1);
  EXPECT_FALSE(host.HasSelection());
  EXPECT_EQ(host.Caret(), (POINT{2, 3}));
}

// The anchor moves to the caret, and the caret then moves count UTF-16 units forward through the
// text, terminators included: from {1,0}, three units pass "b", CR and LF and end at {0,1}. Zero
// or a negative count leaves an empty selection at the caret.
TEST_F(HostTest, SetSelLengthCountsUnitsForwardFromTheCaret) {
  struct Case {
    POINT anchor;
    POINT caret;
    std::int32_t count;
    std::u16string selected;
    POINT newCaret;
  };
  const std::vector<Case> cases = {
      {{1, 0}, {1, 0}, 3, u"b\r\n", {0, 1}},      // CR LF counts two
      {{0, 0}, {0, 0}, 3, u"ab\r", {3, 0}},       // may stop inside a CR LF
      {{0, 3}, {0, 3}, 99, u"gh", {2, 3}},        // clamped at the end
      {{0, 0}, {1, 1}, 2, u"d\n", {0, 2}},        // a selection: counted from the caret
      {{1, 1}, {0, 0}, 0, u"", {0, 0}},
      {{0, 0}, {0, 0}, -5, u"", {0, 0}},
  };
  for (const Case& c : cases) {
    host.Select(c.anchor, c.caret);
    // -5 travels as its WPARAM bit pattern; the expected empty selection shows the host treats it
    // as no units.
    EXPECT_EQ(Send(HOSTMSG_SET_SEL_LENGTH, static_cast<WPARAM>(c.count)), 1);
    EXPECT_EQ(host.SelectedText(), c.selected);
    EXPECT_EQ(host.Anchor(), c.caret);
    EXPECT_EQ(host.Caret(), c.newCaret);
  }
}

// The wParam point becomes the anchor and the lParam point the caret, so {1,2} to {1,0} is a
// backward selection of "b\r\ncd\ne".
TEST_F(HostTest, SetSelectionPutsTheCaretAtItsSecondPoint) {
  const POINT first{1, 2};
  const POINT second{1, 0};
  EXPECT_EQ(Send(HOSTMSG_SET_SELECTION, W(&first), L(&second)), 1);
  EXPECT_EQ(host.Anchor(), first);
  EXPECT_EQ(host.Caret(), second);
  EXPECT_EQ(host.SelectedText(), u"b\r\ncd\ne");
}

// Redraw starts on; wParam 0 turns it off and 1 turns it back on.
TEST_F(HostTest, SwitchesRedraw) {
  EXPECT_TRUE(host.RedrawOn());
  Send(HOSTMSG_SET_REDRAW, 0);
  EXPECT_FALSE(host.RedrawOn());
  Send(HOSTMSG_SET_REDRAW, 1);
  EXPECT_TRUE(host.RedrawOn());
}

// The point is read from wParam and written to lParam; passing one address overwrites the input,
// while the log keeps both as point and point2.
TEST_F(HostTest, ConvertsOnePointInPlace) {
  POINT point{9, 1};  // clamped to the end of "cd"
  EXPECT_EQ(Send(HOSTMSG_LOGICAL_TO_VIEW, W(&point), L(&point)), 1);
  EXPECT_EQ(point, (POINT{2, 1}));
  EXPECT_EQ(host.Log().back().point, (POINT{9, 1}));
  EXPECT_EQ(host.Log().back().point2, (POINT{2, 1}));
}

// Two-call reads: the size first, then at most `size` units and a NUL into a
// buffer of size + 1 units; nothing beyond that NUL is touched.
TEST_F(HostTest, ReadsTheSelectionInTwoCalls) {
  // sizeIncludesNul decides whether the size query counts the NUL; size is the limit given to the
  // second call, and written is what must land before the NUL.
  struct Case {
    bool sizeIncludesNul;
    std::int32_t size;
    LRESULT sizeAnswer;
    std::u16string written;
  };
  // The selection is four units, so the size query answers 5 with the NUL counted and 4 without
  // it.
  host.Select({1, 0}, {1, 1});  // "b\r\nc"
  // A limit of 2 writes "b\r" and a NUL and answers 2; a limit of 0 or -3 still writes a NUL at
  // the start and answers 0.
  const std::vector<Case> cases = {
      {true, 5, 5, u"b\r\nc"}, {false, 4, 4, u"b\r\nc"}, {true, 2, 5, u"b\r"},
      {true, 0, 5, u""},       {true, -3, 5, u""},
  };
  for (const Case& c : cases) {
    host.SetSelectionTextSizeIncludesNul(c.sizeIncludesNul);
    EXPECT_EQ(Send(HOSTMSG_GET_SEL_TEXT, 0, 0), c.sizeAnswer);
    // Eight '#' units are more than any write plus its NUL, so any unit past the NUL that is not
    // '#' shows an overrun.
    std::u16string buffer(8, u'#');
    EXPECT_EQ(Send(HOSTMSG_GET_SEL_TEXT, static_cast<WPARAM>(c.size), L(buffer.data())),
              static_cast<LRESULT>(c.written.size()));
    EXPECT_EQ(buffer.substr(0, c.written.size() + 1), c.written + u'\0');
    EXPECT_EQ(buffer.find_first_not_of(u'#', c.written.size() + 1), std::u16string::npos);
  }
}

// The first call, with size 0 and no buffer, answers the line length plus one for the NUL; the
// second, given that size, writes the line without its terminator.
TEST_F(HostTest, ReadsALineWithoutItsTerminator) {
  struct Case {
    std::int32_t line;
    std::u16string text;
  };
  const std::vector<Case> cases = {{0, u"ab"}, {1, u"cd"}, {2, u"ef"}, {3, u"gh"}, {4, u""}, {-1, u""}};
  for (const Case& c : cases) {
    LineRequest request{0, 1, c.line};
    const LRESULT size = Send(HOSTMSG_GET_LINE, W(&request), 0);
    EXPECT_EQ(size, static_cast<LRESULT>(c.text.size() + 1));
    std::u16string buffer(size + 1, u'#');
    request = {static_cast<std::int32_t>(size), 1, c.line};
    Send(HOSTMSG_GET_LINE, W(&request), L(buffer.data()));
    EXPECT_EQ(buffer.substr(0, buffer.find(u'\0')), c.text) << "line " << c.line;
    EXPECT_EQ(host.LineText(c.line), c.text);
  }
}

// Insert replaces the selection in either direction, or inserts at the caret when nothing is
// selected, and leaves the caret after the new text: replacing "b\r\nc" by "Z" gives "aZd\n..."
// with the caret at {2,0}.
TEST_F(HostTest, InsertStringReplacesTheSelectionOrInsertsAtTheCaret) {
  struct Case {
    POINT anchor;
    POINT caret;
    std::u16string text;
    std::u16string result;
    POINT newCaret;
  };
  const std::vector<Case> cases = {
      {{1, 1}, {1, 1}, u"XY", u"ab\r\ncXYd\nef\rgh", {3, 1}},           // at the caret
      {{1, 0}, {1, 1}, u"Z", u"aZd\nef\rgh", {2, 0}},                    // forward selection
      {{1, 1}, {1, 0}, u"Z", u"aZd\nef\rgh", {2, 0}},                    // backward selection
      {{0, 1}, {0, 2}, u"", u"ab\r\nef\rgh", {0, 1}},                    // empty text deletes
      {{0, 0}, {2, 3}, u"1\n2\r\n", u"1\n2\r\n", {0, 2}},                // everything
  };
  for (const Case& c : cases) {
    // Every case edits the text, so it is reset before each one.
    host.SetText(kText);
    host.Select(c.anchor, c.caret);
    EXPECT_EQ(Send(HOSTMSG_INSERT_STRING, 0, L(c.text.c_str())), 1);
    EXPECT_EQ(host.Text(), c.result);
    EXPECT_EQ(host.Caret(), c.newCaret);
    EXPECT_FALSE(host.HasSelection());
    EXPECT_EQ(host.Log().back().text, c.text);
  }
}

// The write-back relies on lines being derived from the text: a line written
// as "x" CR in front of a line that starts with LF becomes one CR LF line.
TEST_F(HostTest, ALoneCrWrittenBeforeAnLfJoinsTwoLines) {
  // The lines are "a", "" and "z"; the caret goes to the start of the empty one, and a zero-length
  // selection clears any selection before the insert.
  host.SetText(u"a\n\nz");
  host.SetCaret({0, 1});
  Send(HOSTMSG_SET_SEL_LENGTH, 0);
  // The CR lands directly in front of the LF that ends the empty line, forming CR LF, so the count
  // stays at three instead of four.
  Send(HOSTMSG_INSERT_STRING, 0, L(u"x\r"));
  EXPECT_EQ(host.Text(), u"a\nx\r\nz");
  EXPECT_EQ(host.LineCount(), 3);
  EXPECT_EQ(host.LineText(1), u"x");
  EXPECT_EQ(host.LineText(2), u"z");
}

TEST_F(HostTest, SetTextResetsCaretAndSelection) {
  host.Select({0, 0}, {1, 1});
  // "\r\n" holds two lines: an empty one and the empty line after its terminator.
  host.SetText(u"\r\n");
  EXPECT_EQ(host.LineCount(), 2);
  EXPECT_EQ(host.Caret(), (POINT{0, 0}));
  EXPECT_FALSE(host.HasSelection());
}

TEST_F(HostTest, LogsEveryMessageDecodedAsItArrived) {
  // Each entry keeps the message, its parameters, what the host decoded or wrote, and its answer.
  host.SetCaret({1, 0});
  POINT caret{};
  const POINT moveTo{0, 1};
  LineRequest request{0, 1, 2};
  Send(HOSTMSG_GET_CARET_POS, POS_LOGICAL, L(&caret));
  Send(HOSTMSG_SET_CARET_POS, POS_LOGICAL, L(&moveTo));
  Send(HOSTMSG_GET_LINE, W(&request), 0);
  Send(HOSTMSG_INSERT_STRING, 0, L(u"new"));
  Send(0x999, 1, 2);

  // A reference to the live log, so the later size check sees that no entry was added while
  // logging was off.
  const auto& log = host.Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].msg, HOSTMSG_GET_CARET_POS);
  EXPECT_EQ(log[0].wParam, POS_LOGICAL);
  EXPECT_EQ(log[0].point, (POINT{1, 0}));
  EXPECT_EQ(log[0].answer, 1);
  EXPECT_EQ(log[1].point, moveTo);
  EXPECT_EQ(log[2].request.line, 2);
  EXPECT_EQ(log[2].answer, 3);
  EXPECT_EQ(log[3].text, u"new");
  EXPECT_EQ(log[4].msg, 0x999u);
  EXPECT_EQ(log[4].answer, 0);

  host.SetLogging(false);
  Send(HOSTMSG_GET_SEL_TYPE);
  EXPECT_EQ(log.size(), 5u);
  host.ClearLog();
  EXPECT_TRUE(host.Log().empty());

  // Unless asked, a host keeps no log: a long run would hold a copy of
  // every text that went in or out.
  SimulatedHost quiet(kText);
  quiet.HandleMessage(HOSTMSG_INSERT_STRING, 0, L(u"new"));
  EXPECT_TRUE(quiet.Log().empty());
  EXPECT_EQ(quiet.Text().substr(0, 3), u"new");
}

TEST_F(HostTest, ScrollsToKeepTheCaretVisibleAndRestoresAScrollPosition) {
  std::u16string text;
  // A hundred "line\r\n" lines make 101 lines; the last is empty, at row 100.
  for (int i = 0; i < 100; ++i) text += u"line\r\n";
  host.SetText(text);
  EXPECT_EQ(host.ScrollPos(), (POINT{0, 0}));
  const POINT low{0, 60};
  Send(HOSTMSG_SET_CARET_POS, POS_LOGICAL, L(&low));
  // A caret below the page scrolls until it sits on the bottom row, so the top row is 60 -
  // kPageRows + 1.
  EXPECT_EQ(host.ScrollPos(), (POINT{0, 60 - SimulatedHost::kPageRows + 1}));
  const POINT kept = host.ScrollPos();

  const POINT top{0, 5};
  Send(HOSTMSG_SET_CARET_POS, POS_LOGICAL, L(&top));
  // A caret above the top scrolls until its row becomes the top.
  EXPECT_EQ(host.ScrollPos(), (POINT{0, 5}));
  EXPECT_EQ(Send(HOSTMSG_SET_SCROLL_POS, 0, L(&kept)), 1);
  POINT scroll{};
  Send(HOSTMSG_GET_SCROLL_POS, 0, L(&scroll));
  EXPECT_EQ(scroll, kept);

  const POINT beyond{-4, 1000};
  Send(HOSTMSG_SET_SCROLL_POS, 0, L(&beyond));
  // Out-of-range scroll positions are clamped: x -4 becomes 0 and y 1000 becomes 100.
  EXPECT_EQ(host.ScrollPos(), (POINT{0, 100}));  // the last row
}

}  // namespace
