// One command run against the simulated host: the order of the messages, the
// resulting document, and what a failure inside the run leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "BlankLineOperations.h"
#include "GapwrightControl.h"
#include "HostWindow.h"
#include "StandIn.h"

namespace {

using Message = SimulatedHost::Message;

// Points compared as (x, y) pairs, which print readably.
using XY = std::pair<LONG, LONG>;
XY xy(POINT p) { return {p.x, p.y}; }

// Ten lines; lines 2, 3, 6 and 7 are blank. Line 4 holds U+3000, which is
// above U+0020 and so not blank.
constexpr char16_t kDocument[] =
    u"one\r\n"
    u"two\r\n"
    u"\r\n"
    u"  \r\n"
    u"\x3000\r\n"
    u"six\r\n"
    u"\r\n"
    u"\t\r\n"
    u"nine\r\n"
    u"ten";

class CommandFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    host.SetScrollPos({0, 2});
  }
  void TearDown() override { standin::Reset(); }

  // Picks `id` and notes where in the host's log the menu was shown and
  // whether painting was off then.
  void Choose(UINT_PTR id) {
    standin::SetMenuChooser([this, id](const standin::MenuRecord&) {
      menuAt = host.Log().size();
      redrawOnDuringMenu = host.RedrawOn();
      return id;
    });
  }

  std::size_t CountOf(UINT msg) const {
    std::size_t n = 0;
    for (const Message& m : host.Log()) n += m.msg == msg;
    return n;
  }

  SimulatedHost host{kDocument, SimulatedHost::Logging::On};
  HostWindow window{host};
  std::size_t menuAt = 0;
  bool redrawOnDuringMenu = true;
};

// The four messages before the menu: painting off, selection start, scroll
// position, selection type.
void ExpectOpening(const std::vector<Message>& log, POINT selStart) {
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0].msg, HOSTMSG_SET_REDRAW);
  EXPECT_EQ(log[0].wParam, 0u);
  EXPECT_EQ(log[1].msg, HOSTMSG_GET_SEL_START);
  EXPECT_EQ(log[1].wParam, POS_LOGICAL);
  EXPECT_EQ(xy(log[1].point), xy(selStart));
  EXPECT_EQ(log[2].msg, HOSTMSG_GET_SCROLL_POS);
  EXPECT_EQ(log[3].msg, HOSTMSG_GET_SEL_TYPE);
}

void ExpectClosing(const std::vector<Message>& log, POINT scroll) {
  ASSERT_GE(log.size(), 2u);
  const Message& setScroll = log[log.size() - 2];
  EXPECT_EQ(setScroll.msg, HOSTMSG_SET_SCROLL_POS);
  EXPECT_EQ(xy(setScroll.point), xy(scroll));
  EXPECT_EQ(log.back().msg, HOSTMSG_SET_REDRAW);
  EXPECT_EQ(log.back().wParam, 1u);
}

TEST_F(CommandFlowTest, WithoutSelectionWorksOnTheWholeTextAndPutsTheCaretBack) {
  host.SetCaret({2, 8});
  Choose(1);  // delete blank lines

  OnCommand(window.Handle());

  EXPECT_EQ(host.Text(), u"one\r\ntwo\r\n\x3000\r\nsix\r\nnine\r\nten");
  const auto& log = host.Log();
  ExpectOpening(log, {2, 8});
  EXPECT_EQ(menuAt, 4u);
  EXPECT_FALSE(redrawOnDuringMenu);
  ASSERT_GT(log.size(), menuAt);
  EXPECT_EQ(log[menuAt].msg, HOSTMSG_EXEC_COMMAND);
  EXPECT_EQ(log[menuAt].wParam, HOSTCMD_SELECT_ALL);

  ASSERT_GE(log.size(), 4u);
  const Message& cancel = log[log.size() - 4];
  EXPECT_EQ(cancel.msg, HOSTMSG_EXEC_COMMAND);
  EXPECT_EQ(cancel.wParam, HOSTCMD_CANCEL_SELECTION);
  const Message& caret = log[log.size() - 3];
  EXPECT_EQ(caret.msg, HOSTMSG_SET_CARET_POS);
  EXPECT_EQ(caret.wParam, POS_LOGICAL);
  EXPECT_EQ(xy(caret.point), XY(2, 8));  // sent unchanged, beyond the shorter text
  ExpectClosing(log, {0, 2});

  EXPECT_FALSE(host.HasSelection());
  EXPECT_EQ(xy(host.Caret()), XY(2, 5));  // the host clamps to its last line
  EXPECT_EQ(xy(host.ScrollPos()), XY(0, 2));
  EXPECT_TRUE(host.RedrawOn());
  EXPECT_EQ(CountOf(HOSTMSG_SET_REDRAW), 2u);
}

TEST_F(CommandFlowTest, WithSelectionWorksOnTheWidenedLinesOnly) {
  host.Select({1, 1}, {1, 4});  // from inside "two" to inside the U+3000 line, forward
  Choose(2);                    // collapse blank runs

  OnCommand(window.Handle());

  EXPECT_EQ(host.Text(), u"one\r\ntwo\r\n\r\n\x3000\r\nsix\r\n\r\n\t\r\nnine\r\nten");
  const auto& log = host.Log();
  ExpectOpening(log, {1, 1});
  EXPECT_EQ(menuAt, 4u);
  EXPECT_EQ(CountOf(HOSTMSG_EXEC_COMMAND), 0u);
  ExpectClosing(log, {0, 2});

  // Lines 1 to 4 were rewritten, selected with the caret at the end as before.
  EXPECT_EQ(host.SelectedText(), u"two\r\n\r\n\x3000\r\n");
  EXPECT_EQ(xy(host.Anchor()), XY(0, 1));
  EXPECT_EQ(xy(host.Caret()), XY(0, 4));
  EXPECT_EQ(xy(host.ScrollPos()), XY(0, 2));
  EXPECT_TRUE(host.RedrawOn());
}

TEST_F(CommandFlowTest, BackwardSelectionKeepsTheCaretAtItsStart) {
  // Lines 2 to 4; ending at column 0 of line 5 leaves line 5 out.
  host.Select({0, 5}, {0, 2});
  Choose(4);  // double blank runs

  OnCommand(window.Handle());

  const WideString doubled = ApplyOperation(u"\r\n  \r\n\x3000\r\n", 4);
  EXPECT_EQ(host.Text(), u"one\r\ntwo\r\n" + doubled + u"six\r\n\r\n\t\r\nnine\r\nten");
  EXPECT_EQ(host.SelectedText(), doubled);
  EXPECT_EQ(xy(host.Caret()), XY(0, 2));
}

// The operation is the low byte of the menu's answer: 1 to 6 as they are,
// and 0x101 is operation 1.
TEST_F(CommandFlowTest, EveryOperationReachesTheWholeText) {
  const std::pair<UINT_PTR, std::uint8_t> choices[] = {{1, 1}, {2, 2}, {3, 3},    {4, 4},
                                                       {5, 5}, {6, 6}, {0x101, 1}};
  for (const auto& [choice, op] : choices) {
    SCOPED_TRACE(choice);
    host.SetText(kDocument);
    Choose(choice);

    OnCommand(window.Handle());

    EXPECT_EQ(host.Text(), ApplyOperation(kDocument, op));
  }
}

TEST_F(CommandFlowTest, AnyNonzeroSelectionTypeMeansASelection) {
  host.Select({0, 2}, {0, 5});
  Choose(1);
  HWND editor = standin::RegisterWindow([this](UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT answer = host.HandleMessage(msg, wParam, lParam);
    return msg == HOSTMSG_GET_SEL_TYPE ? LRESULT{0x100} : answer;
  });

  OnCommand(editor);
  standin::UnregisterWindow(editor);

  EXPECT_EQ(CountOf(HOSTMSG_EXEC_COMMAND), 0u);
  EXPECT_EQ(host.Text(), u"one\r\ntwo\r\n\x3000\r\nsix\r\n\r\n\t\r\nnine\r\nten");
}

struct DismissCase {
  const char* name;
  UINT_PTR choice;
  bool menuFails;
};

class DismissTest : public CommandFlowTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(DismissTest, ReadsAndWritesNoTextAndRestoresTheScrollPosition) {
  host.Select({0, 2}, {0, 5});
  Choose(GetParam().choice);
  standin::SetMenuCreationFails(GetParam().menuFails);

  OnCommand(window.Handle());

  std::vector<UINT> sequence;
  for (const Message& m : host.Log()) sequence.push_back(m.msg);
  EXPECT_THAT(sequence, ::testing::ElementsAre(HOSTMSG_SET_REDRAW, HOSTMSG_GET_SEL_START,
                                               HOSTMSG_GET_SCROLL_POS, HOSTMSG_GET_SEL_TYPE,
                                               HOSTMSG_SET_SCROLL_POS, HOSTMSG_SET_REDRAW));
  ExpectClosing(host.Log(), {0, 2});
  EXPECT_EQ(host.Text(), kDocument);
  EXPECT_EQ(xy(host.Anchor()), XY(0, 2));
  EXPECT_EQ(xy(host.Caret()), XY(0, 5));
}

INSTANTIATE_TEST_SUITE_P(Menu, DismissTest,
                         ::testing::Values(DismissCase{"Dismissed", 0, false},
                                           // "キャンセル" and any identifier whose low byte is 0
                                           DismissCase{"LowByteZero", 0x300, false},
                                           DismissCase{"MenuNotCreated", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that throws from one message, as a failure inside the run would.
struct FailureCase {
  const char* name;
  UINT failingMessage;  // 0: the menu's chooser throws instead
  bool selection;
};

class FailureTest : public CommandFlowTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  HWND ThrowingWindow() {
    const UINT failing = GetParam().failingMessage;
    return standin::RegisterWindow([this, failing](UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == failing) throw std::runtime_error("host failure");
      return host.HandleMessage(msg, wParam, lParam);
    });
  }
};

TEST_P(FailureTest, LeavesPaintingOnAndCaretAndScrollAsTheRunLeftThem) {
  if (GetParam().selection) {
    host.Select({0, 2}, {0, 5});
  } else {
    host.SetCaret({1, 8});
  }
  if (GetParam().failingMessage == 0) {
    standin::SetMenuChooser(
        [](const standin::MenuRecord&) -> UINT_PTR { throw std::runtime_error("menu failure"); });
  } else {
    Choose(1);
  }
  HWND editor = ThrowingWindow();

  EXPECT_NO_THROW(OnCommand(editor));
  standin::UnregisterWindow(editor);

  EXPECT_TRUE(host.RedrawOn());
  const auto& log = host.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().msg, HOSTMSG_SET_REDRAW);
  EXPECT_EQ(log.back().wParam, 1u);
  EXPECT_EQ(CountOf(HOSTMSG_SET_SCROLL_POS), 0u);
  for (const Message& m : log) {
    EXPECT_FALSE(m.msg == HOSTMSG_EXEC_COMMAND && m.wParam == HOSTCMD_CANCEL_SELECTION);
    EXPECT_FALSE(m.msg == HOSTMSG_SET_CARET_POS && xy(m.point) == XY(1, 8));
  }
  ASSERT_EQ(standin::Menus().size(), 1u);
  EXPECT_TRUE(standin::Menus()[0].destroyed);
}

INSTANTIATE_TEST_SUITE_P(
    Run, FailureTest,
    ::testing::Values(FailureCase{"MenuWithSelection", 0, true},
                      FailureCase{"MenuWithoutSelection", 0, false},
                      FailureCase{"ReadingTheSelection", HOSTMSG_GET_SEL_TEXT, true},
                      FailureCase{"ReadingTheWholeText", HOSTMSG_GET_SEL_TEXT, false},
                      FailureCase{"WritingBack", HOSTMSG_INSERT_STRING, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
