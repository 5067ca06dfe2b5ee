/*
 * Table-driven checks of the string helpers: trimming by code value or by a given set of units,
 * the line break kind read from a string's end, and a substring match at a position. Each test
 * lists inputs beside their expected results and checks them one by one.
 */
#include "StringUnitLight.h"

#include <gtest/gtest.h>

namespace {

// CR and LF are outside this set, so trimming with it stops at a terminator.
const WideString kSpaceSet = u" \u3000\t";

struct TrimCase {
  WideString in;
  WideString out;
};

TEST(TrimTest, StripsUnitsUpToSpaceAtBothEnds) {
  // By these cases, Trim drops units up to U+0020 from both ends, NUL and U+001F included, and
  // keeps U+3000, U+00A0 and U+007F. The length-4 constructor is needed to keep the embedded NULs
  // in the input.
  const TrimCase cases[] = {
      {u"", u""},
      {u" ", u""},
      {u"\t\r\n", u""},
      {u" x y\t\r\n", u"x y"},
      {u"\u3000x\u3000", u"\u3000x\u3000"},  // full-width space is not stripped
      {u"\u00A0x\u007F", u"\u00A0x\u007F"},  // nor no-break space and DEL
      {WideString(u"\0\x1F" "a\0", 4), u"a"},
      {u"abc", u"abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trim(c.in), c.out);
}

struct SetCase {
  WideString in;
  WideString set;
  WideString left;
  WideString right;
  WideString both;
};

TEST(TrimSetTest, StripsSetMembersAtTheChosenEnds) {
  // Only units found in the set are removed. The empty set removes nothing, and a repeated member
  // acts like a single one.
  const SetCase cases[] = {
      // The space before CR stays: the scan from the end stops at LF.
      {u" \tx \r\n", kSpaceSet, u"x \r\n", u" \tx \r\n", u"x \r\n"},
      {u" \u3000\t\r\n", kSpaceSet, u"\r\n", u" \u3000\t\r\n", u"\r\n"},
      {u" \t", kSpaceSet, u"", u"", u""},
      {u"", kSpaceSet, u"", u"", u""},
      {u" a b ", u" ", u"a b ", u" a b", u"a b"},
      {u" a ", u"", u" a ", u" a ", u" a "},  // the empty set
      {u"aXbXa", u"aa", u"XbXa", u"aXbX", u"XbX"},  // repetition in the set
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimLeftSet(c.in, c.set), c.left);
    EXPECT_EQ(TrimRightSet(c.in, c.set), c.right);
    EXPECT_EQ(TrimSet(c.in, c.set), c.both);
  }
}

TEST(GetLineBreakKindTest, LooksOnlyAtTheEnd) {
  // Only the final units decide the kind: "\n\r" ends in CR alone and gives lbCR, while "\r\nx"
  // gives lbNone.
  const std::pair<WideString, TLineBreakKind> cases[] = {
      {u"x\r\n", lbCRLF}, {u"\n\r\n", lbCRLF}, {u"x\r", lbCR},   {u"\r", lbCR},
      {u"\n\r", lbCR},    {u"x\n", lbLF},      {u"\n", lbLF},    {u"", lbNone},
      {u"xyz", lbNone},   {u"\r\nx", lbNone},  {u"\r\r", lbCR},  {u"\n\n", lbLF},
  };
  for (const auto& [s, kind] : cases) EXPECT_EQ(GetLineBreakKind(s), kind) << s.size();
}

TEST(MatchAtTest, MatchesOnlyWhereTheSubstringFits) {
  struct Case {
    WideString sub;
    WideString text;
    std::int32_t pos;
    bool match;
  };
  // By these cases positions count from 1: in "x\r" position 2 is the CR. A match needs the whole
  // substring inside the text, so "\r\n" at 2 fails there. Out-of-range positions and an empty
  // substring never match.
  const Case cases[] = {
      {u"\r\n", u"x\r", 2, false},  // does not fit
      {u"\r", u"x\r", 2, true},
      {u"\r", u"x\r", 0, false},
      {u"\r", u"x\r", 3, false},
      {u"\r", u"x\r", -1, false},
      {u"\r", u"", 1, false},
      {u"", u"x\r", 1, false},
      {u"\r\n", u"a\r\nb", 2, true},
      {u"\r\n", u"a\r\nb", 3, false},
      {u"\n", u"a\r\nb", 3, true},
      {u"ab", u"xab", 2, true},
      {u"ab", u"xaB", 2, false},
      {u"\r", u"x\r", INT32_MAX, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchAt(c.sub, c.text, c.pos), c.match) << "pos " << c.pos;
}

}  // namespace
