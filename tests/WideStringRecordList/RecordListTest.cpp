/*
 * Checks the line list: SetText splits a text after each terminator, GetText joins the lines back,
 * and Add, Insert, Put, Delete and InsertOrAdd edit by index. Bad indices raise TListError and
 * leave the list unchanged. The tests also cover storage capacity and the order of LineSeparators.
 */
#include "WideStringRecordList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "RandomText.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<WideString> Lines(const TCommonStringRecordList& list) {
  std::vector<WideString> lines;
  for (std::int32_t i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

TEST(SetTextTest, SplitsAfterEachTerminator) {
  struct Case {
    WideString text;
    std::vector<WideString> lines;
  };
  // Each line keeps its own terminator, and a final terminator opens no empty line. In "\r\r\n\n",
  // the first CR stands alone, the next CR pairs with its LF, and the last LF ends a third line.
  // An embedded NUL is kept as an ordinary unit.
  const Case cases[] = {
      {u"", {}},
      {u"xyz", {u"xyz"}},
      {u"x\r\ny", {u"x\r\n", u"y"}},
      {u"x\r\n", {u"x\r\n"}},
      {u"\r\n\r\n", {u"\r\n", u"\r\n"}},
      {u"\n\r", {u"\n", u"\r"}},
      {u"x\ry\nz", {u"x\r", u"y\n", u"z"}},
      {u"x\r", {u"x\r"}},
      {u"\r\r\n\n", {u"\r", u"\r\n", u"\n"}},
      {WideString(u"a\0b\r\n", 5), {WideString(u"a\0b\r\n", 5)}},
  };
  TCommonStringRecordList list;
  for (const auto& c : cases) {
    list.SetText(c.text);
    EXPECT_THAT(Lines(list), ElementsAreArray(c.lines));
    EXPECT_EQ(list.GetText(), c.text);
  }
}

TEST(SetTextTest, DiscardsLinesAlreadyHeld) {
  TCommonStringRecordList list;
  // SetText replaces the existing lines rather than appending to them.
  list.Add(u"old\r\n");
  list.Add(u"older");
  list.SetText(u"new");
  EXPECT_THAT(Lines(list), ElementsAre(u"new"));
}

TEST(SetTextTest, SplitAndJoinGiveEveryTextBack) {
  // The fixed seed makes every run see the same 5000 texts.
  std::mt19937 rng(20261214);
  TCommonStringRecordList list;
  for (int i = 0; i < 5000; ++i) {
    const WideString text = testsupport::RandomText(rng);
    list.SetText(text);
    ASSERT_EQ(list.GetText(), text);
    for (std::int32_t n = 0; n < list.Count(); ++n) {
      const WideString line = list.Get(n);
      ASSERT_FALSE(line.empty());
      // CR and LF only in the terminator; every line but the last has one.
      const TLineBreakKind kind = GetLineBreakKind(line);
      // The body length is the line size minus 2 for CR LF, 1 for CR or LF, and 0 for none. For
      // "x\r\n" (size 3) that gives 1, the index of the first CR or LF.
      const std::size_t body = line.size() - (kind == lbCRLF ? 2 : kind == lbNone ? 0 : 1);
      ASSERT_EQ(line.find_first_of(u"\r\n"), kind == lbNone ? WideString::npos : body);
      if (n + 1 < list.Count()) {
        ASSERT_NE(kind, lbNone);
      }
    }
  }
}

TEST(LineListTest, EditsByIndex) {
  TCommonStringRecordList list;
  EXPECT_EQ(list.Add(u"a\r\n"), 0);
  EXPECT_EQ(list.Add(u"c\r\n"), 1);
  // Tracing the edits: a, b, c; then d added at Count; then 0\n inserted at 0; Put replaces b;
  // Delete(3) removes c.
  list.Insert(1, u"b\r\n");
  InsertOrAdd(list, list.Count(), u"d");
  InsertOrAdd(list, 0, u"0\n");
  list.Put(2, u"B\r");
  list.Delete(3);
  EXPECT_THAT(Lines(list), ElementsAre(u"0\n", u"a\r\n", u"B\r", u"d"));
  EXPECT_EQ(list.GetText(), u"0\na\r\nB\rd");
}

TEST(LineListTest, StoresExactlyTheStringPassed) {
  TCommonStringRecordList list;
  list.Add(u"x\r\ny\r");  // not split: Add keeps what it is given
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), u"x\r\ny\r");
}

TEST(LineListTest, BadIndicesRaiseTheListErrorAndLeaveTheListAsItWas) {
  TCommonStringRecordList list;
  list.SetText(u"a\r\nb\r\n");
  // With two lines, index 3 is past Count, and 2 is past the last line for Get, Put and Delete.
  EXPECT_THROW(list.Insert(3, u"x"), TListError);
  EXPECT_THROW(list.Get(2), TListError);
  EXPECT_THROW(list.Put(-1, u"x"), TListError);
  EXPECT_THROW(list.Delete(2), TListError);
  EXPECT_THROW(InsertOrAdd(list, 3, u"x"), TListError);
  EXPECT_THROW(InsertOrAdd(list, -1, u"x"), TListError);
  EXPECT_THAT(Lines(list), ElementsAre(u"a\r\n", u"b\r\n"));
}

TEST(LineListTest, StorageCapacityFollowsTheList) {
  TCommonStringRecordList list;
  // The first Add reserves 4 slots and the fifth grows them to 8. Deleting a line does not shrink
  // the storage, and only Clear returns it to 0.
  EXPECT_EQ(list.Storage().Capacity(), 0);
  list.Add(u"x");
  EXPECT_EQ(list.Storage().Capacity(), 4);
  for (int i = 0; i < 4; ++i) list.Add(u"x");
  list.Delete(list.Count() - 1);
  EXPECT_EQ(list.Storage().Capacity(), 8);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Storage().Capacity(), 0);
  EXPECT_EQ(list.GetText(), u"");
}

TEST(LineSeparatorsTest, InTestingOrder) {
  // CR LF is listed ahead of lone CR, so trying the separators in this order meets the pair before
  // its CR alone.
  EXPECT_EQ(LineSeparators[0], u"\r\n");
  EXPECT_EQ(LineSeparators[1], u"\r");
  EXPECT_EQ(LineSeparators[2], u"\n");
}

}  // namespace
