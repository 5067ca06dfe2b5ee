// Editor access against host answers that only a scripted editor gives:
// sizes of 0 or less, NULs inside texts, odd line counts, a host that writes
// into the line request.
#include <gtest/gtest.h>

#include <string>

#include "PluginLibrary.h"
#include "ScriptedEditor.h"

namespace {

using namespace std::string_literals;

struct ReadCase {
  const char* name;
  std::u16string hostText;
  std::optional<std::int32_t> sizeAnswer;
  std::u16string expected;
};

const ReadCase kReadCases[] = {
    {"PlainText", u"ab\r\ncd"s, std::nullopt, u"ab\r\ncd"s},
    {"SizeCountsTheNul", u"abc"s, 4, u"abc"s},
    {"CutAtFirstNul", u"ab\0cd"s, std::nullopt, u"ab"s},
    {"NulFirst", u"\0cd"s, std::nullopt, u""s},
    {"SizeZero", u"abc"s, 0, u""s},
    {"SizeNegative", u"abc"s, -3, u""s},
    {"SizeShorterThanText", u"abcdef"s, 2, u"ab"s},
};

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, SelectedTextTakesTwoCalls) {
  ScriptedEditor editor;
  editor.selectedText = GetParam().hostText;
  editor.sizeAnswer = GetParam().sizeAnswer;

  EXPECT_EQ(GetSelectedText(editor.Handle()), GetParam().expected);

  ASSERT_EQ(editor.Log().size(), 2u);
  const auto& ask = editor.Log()[0];
  const auto& fill = editor.Log()[1];
  EXPECT_EQ(ask.msg, HOSTMSG_GET_SEL_TEXT);
  EXPECT_EQ(ask.wParam, 0u);
  EXPECT_EQ(ask.lParam, 0);
  EXPECT_EQ(fill.msg, HOSTMSG_GET_SEL_TEXT);
  const std::int32_t size = GetParam().sizeAnswer.value_or(std::int32_t(GetParam().hostText.size()));
  EXPECT_EQ(static_cast<std::int32_t>(fill.wParam), size);
  // Never null, and an empty text when nothing is to be read.
  EXPECT_NE(fill.lParam, 0);
  if (size <= 0) {
    EXPECT_EQ(fill.firstUnit, u'\0');
  }
}

TEST_P(ReadTest, LineTextTakesTwoCallsWithAFreshRequest) {
  ScriptedEditor editor;
  editor.lines[5] = GetParam().hostText;
  editor.sizeAnswer = GetParam().sizeAnswer;
  editor.scribbleOnRequest = true;

  EXPECT_EQ(GetLineText(editor.Handle(), 5), GetParam().expected);

  ASSERT_EQ(editor.Log().size(), 2u);
  const auto& ask = editor.Log()[0];
  const auto& fill = editor.Log()[1];
  EXPECT_EQ(ask.msg, HOSTMSG_GET_LINE);
  EXPECT_EQ(ask.lParam, 0);
  EXPECT_EQ(ask.request.cchBuffer, 0);
  EXPECT_EQ(ask.request.flags, 1);
  EXPECT_EQ(ask.request.line, 5);
  const std::int32_t size = GetParam().sizeAnswer.value_or(std::int32_t(GetParam().hostText.size()));
  EXPECT_EQ(fill.msg, HOSTMSG_GET_LINE);
  EXPECT_EQ(fill.request.cchBuffer, size);
  EXPECT_EQ(fill.request.flags, 1);
  EXPECT_EQ(fill.request.line, 5);
  EXPECT_NE(fill.lParam, 0);
  if (size <= 0) {
    EXPECT_EQ(fill.firstUnit, u'\0');
  }
}

INSTANTIATE_TEST_SUITE_P(TwoCallRead, ReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DirectionCase {
  POINT start, end, caret;
  bool atEnd;
};

TEST(IsCaretAtSelEndTest, ComparesTheCaretWithStartFirst) {
  const DirectionCase cases[] = {
      {{0, 1}, {4, 2}, {4, 2}, true},
      {{0, 1}, {4, 2}, {0, 1}, false},
      {{3, 3}, {3, 3}, {3, 3}, false},  // all three coincide
      {{0, 1}, {4, 2}, {4, 1}, false},  // same column, other line: neither end
      {{0, 1}, {4, 2}, {9, 9}, false},
  };
  for (const DirectionCase& c : cases) {
    ScriptedEditor editor;
    editor.viewStart = c.start;
    editor.viewEnd = c.end;
    editor.viewCaret = c.caret;
    EXPECT_EQ(IsCaretAtSelEnd(editor.Handle()), c.atEnd) << c.caret.x << "," << c.caret.y;
    ASSERT_EQ(editor.Messages(),
              (std::vector<UINT>{HOSTMSG_GET_SEL_START, HOSTMSG_GET_SEL_END, HOSTMSG_GET_CARET_POS}));
    for (const auto& r : editor.Log()) EXPECT_EQ(r.wParam, POS_VIEW);
  }
}

// The line count is unsigned: which line, if any, counts as the last.
struct LineCountCase {
  const char* name;
  std::int32_t countAnswer;
  POINT end;         // logical, on a line below the start
  POINT widenedEnd;  // logical, before the conversion to view
};

const LineCountCase kLineCountCases[] = {
    {"NoLinesNoLast", 0, {2, 3}, {0, 4}},
    {"LastLineTakesItsLength", 4, {1, 3}, {6, 3}},
    {"NotLast", 5, {1, 3}, {0, 4}},
    // As unsigned, 0x80000000 lines make line 0x7FFFFFFF the last.
    {"HugeCountIsUnsigned", std::int32_t(0x80000000u), {1, 0x7FFFFFFF}, {6, 0x7FFFFFFF}},
    // -1 would match line -2 as an unsigned number; a negative line never is last.
    {"NegativeLineNeverLast", -1, {1, -2}, {0, -1}},
};

class LineCountTest : public ::testing::TestWithParam<LineCountCase> {};

TEST_P(LineCountTest, DecidesTheLastLine) {
  const LineCountCase& c = GetParam();
  ScriptedEditor editor;
  editor.lineCount = c.countAnswer;
  editor.logicalStart = {2, c.end.y - 1};
  editor.logicalEnd = c.end;
  editor.lines[c.end.y] = u"abcdef\0gh"s;  // length 6 up to the NUL

  ExpandSelectionToLines(editor.Handle());

  const ScriptedEditor::Received* toView = nullptr;
  const ScriptedEditor::Received* select = nullptr;
  for (const auto& r : editor.Log()) {
    if (r.msg == HOSTMSG_LOGICAL_TO_VIEW) toView = &r;  // the second: the end
    if (r.msg == HOSTMSG_SET_SELECTION && !select) select = &r;
    if (r.msg == HOSTMSG_GET_LINE_COUNT) {
      EXPECT_EQ(r.wParam, POS_LOGICAL);
    }
  }
  ASSERT_NE(toView, nullptr);
  EXPECT_EQ(toView->point.x, c.widenedEnd.x);
  EXPECT_EQ(toView->point.y, c.widenedEnd.y);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->point.x, 100);  // the start, column 0, converted
  EXPECT_EQ(select->point2.x, c.widenedEnd.x + 100);
}

INSTANTIATE_TEST_SUITE_P(ExpandSelectionToLines, LineCountTest, ::testing::ValuesIn(kLineCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExpandSelectionToLinesTest, ConvertsEachPointInPlace) {
  ScriptedEditor editor;
  editor.lineCount = 10;
  editor.logicalStart = {3, 5};
  editor.logicalEnd = {7, 5};
  ExpandSelectionToLines(editor.Handle());
  int conversions = 0;
  for (const auto& r : editor.Log()) {
    if (r.msg != HOSTMSG_LOGICAL_TO_VIEW) continue;
    ++conversions;
    EXPECT_EQ(r.wParam, static_cast<WPARAM>(r.lParam));
  }
  EXPECT_EQ(conversions, 2);
}

}  // namespace
