/*
 * Checks ApplyOperation, the blank-line editor that rewrites a text for an operation code from 1
 * to 6. Hand-worked cases fix each code's result. The line-list walk in reference::Apply must give
 * the same answer on those cases and on random texts, and the UTF-8 instantiation must agree with
 * the UTF-16 one. Smaller tests pin down what counts as blank (Trim leaves nothing) and how
 * TBlankRun records a run while the walk goes from the last line up.
 */
#include "BlankLineOperations.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "RandomText.h"
#include "ReferenceWalk.h"

namespace {

// "=" in a column: the result equals the input.
struct OperationCase {
  const char* name;
  WideString input;
  // Expected results in code order; kSame stands for the input unchanged.
  WideString out[6];  // codes 1 to 6
};

// Works as a marker because no case expects the literal text "=".
const WideString kSame = u"=";

// In "two runs" the lines are a, 2 blanks, b, 1 blank, c. Column 1 drops every blank line, 2 makes
// each run one CR LF line, 3 takes one line off each run (2→1, 1→0), 4 doubles each run (2→4, 1→2)
// and 5 adds one line to each.
const OperationCase kCases[] = {
    {"no blank line", u"a\r\nb\r\nc", {kSame, kSame, kSame, kSame, kSame, kSame}},
    {"empty text", u"", {kSame, kSame, kSame, kSame, kSame, kSame}},
    {"all lines blank",
     u"\r\n\r\n\r\n",
     {u"", u"\r\n", u"\r\n\r\n", u"\r\n\r\n\r\n\r\n\r\n\r\n", u"\r\n\r\n\r\n\r\n", kSame}},
    {"one-line blank text", u"\r\n", {u"", kSame, u"", u"\r\n\r\n", u"\r\n\r\n", kSame}},
    {"blank first line",
     u"\r\na\r\n",
     {u"a\r\n", kSame, u"a\r\n", u"\r\n\r\na\r\n", u"\r\n\r\na\r\n", kSame}},
    {"blank last line without terminator",
     u"a\r\n  ",
     {u"a\r\n", u"a\r\n\r\n", u"a\r\n", u"a\r\n  \r\n", u"a\r\n  \r\n", kSame}},
    {"run of whitespace-only lines",
     u"a\r\n \r\n\t\r\nb\r\n",
     {u"a\r\nb\r\n", u"a\r\n\r\nb\r\n", u"a\r\n\r\nb\r\n", u"a\r\n \r\n\t\r\n\r\n\r\nb\r\n",
      u"a\r\n \r\n\t\r\n\r\nb\r\n", u"a\r\n\r\n\r\nb\r\n"}},
    {"full-width space line",
     u"a\r\n\u3000\r\n\r\nb",
     {u"a\r\n\u3000\r\nb", kSame, u"a\r\n\u3000\r\nb", u"a\r\n\u3000\r\n\r\n\r\nb",
      u"a\r\n\u3000\r\n\r\n\r\nb", u"a\r\n\r\n\r\nb"}},
    {"LF-only line ends",
     u"a\n\n\nb\n",
     {u"a\nb\n", u"a\n\r\nb\n", u"a\n\r\nb\n", u"a\n\n\n\r\n\r\nb\n", u"a\n\n\n\r\nb\n", kSame}},
    {"CR and CR LF mixed",
     u"a\r \r \r\n",
     {u"a\r", u"a\r\r\n", u"a\r\r\n", u"a\r \r \r\n\r\n\r\n", u"a\r \r \r\n\r\n", u"a\r \r\r\n"}},
    {"two runs",
     u"a\r\n\r\n\r\nb\r\n\r\nc",
     {u"a\r\nb\r\nc", u"a\r\n\r\nb\r\n\r\nc", u"a\r\n\r\nb\r\nc",
      u"a\r\n\r\n\r\n\r\n\r\nb\r\n\r\n\r\nc", u"a\r\n\r\n\r\n\r\nb\r\n\r\n\r\nc", kSame}},
    {"terminators and U+3000 together",
     u" \t\r\n\t\r \n\u3000\r\n  ",
     {u"\u3000\r\n", u"\r\n\u3000\r\n\r\n", u"\r\n\r\n\u3000\r\n",
      u" \t\r\n\t\r \n\r\n\r\n\r\n\u3000\r\n  \r\n", u" \t\r\n\t\r \n\r\n\u3000\r\n  \r\n",
      u"\r\n\t\r \n\r\n  "}},
    // Beyond the table: form feed is blank for 1 to 5 but not white space for 6;
    // a lone blank last line gains a terminator from collapse.
    {"form feed line",
     u"a\r\n\x0C\r\nb",
     {u"a\r\nb", u"a\r\n\r\nb", u"a\r\nb", u"a\r\n\x0C\r\n\r\nb", u"a\r\n\x0C\r\n\r\nb", kSame}},
    {"lone blank last line", u"a\n\t", {u"a\n", u"a\n\r\n", u"a\n", u"a\n\t\r\n", u"a\n\t\r\n", kSame}},
};

class OperationTableTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(OperationTableTest, EveryCodeGivesItsResult) {
  const OperationCase& c = GetParam();
  for (std::uint8_t code = 1; code <= 6; ++code) {
    // Resolves the marker to the input itself.
    const WideString& expected = c.out[code - 1] == kSame ? c.input : c.out[code - 1];
    EXPECT_EQ(ApplyOperation(c.input, code), expected) << "code " << int(code);
    EXPECT_EQ(reference::Apply(c.input, code), expected) << "reference, code " << int(code);
  }
}

// Test names may hold only letters, digits and underscores, so "no blank line" becomes
// "no_blank_line".
INSTANTIATE_TEST_SUITE_P(Cases, OperationTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// An unknown code yields the empty text, not the input.
TEST(ApplyOperationTest, CodesOutsideOneToSixGiveTheEmptyText) {
  for (int code : {0, 7, 8, 100, 255}) {
    EXPECT_EQ(ApplyOperation(u"a\r\n\r\nb", static_cast<std::uint8_t>(code)), u"") << code;
  }
}

// A line is blank when nothing above U+0020 is left once it is trimmed.
TEST(BlankLineTest, BlankMeansNothingAboveSpace) {
  // Trim removes units up to U+0020, so NUL, form feed and CR count as blank, while U+3000 and
  // U+00A0 lie above and keep a line non-blank.
  auto blank = [](WideView line) { return Trim(line).empty(); };
  EXPECT_TRUE(blank(u""));
  EXPECT_TRUE(blank(u"\r\n"));
  EXPECT_TRUE(blank(u" \t\x0C\r"));
  EXPECT_TRUE(blank(WideString(1, u'\0')));
  EXPECT_FALSE(blank(u"\u3000\r\n"));
  EXPECT_FALSE(blank(u" x \n"));
  EXPECT_FALSE(blank(u"\u00A0"));
}

// The walk runs upward, so the first index extended is the run's bottom (Last) and later ones move
// its top (First); a one-line run keeps First at -1.
TEST(BlankRunTest, FirstIndexIsBottomLaterOnesMoveTheTop) {
  TBlankRun run;
  ResetRun(run);
  EXPECT_EQ(run.First, -1);
  EXPECT_EQ(run.Last, -1);
  ExtendRun(run, 7);
  EXPECT_EQ(run.Last, 7);
  EXPECT_EQ(run.First, -1);
  ExtendRun(run, 6);
  ExtendRun(run, 5);
  EXPECT_EQ(run.Last, 7);
  EXPECT_EQ(run.First, 5);
}

TEST(OperationPropertyTest, AgreesWithTheInPlaceWalkOnRandomTexts) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const WideString text = testsupport::RandomText(rng);
    for (std::uint8_t code = 1; code <= 6; ++code) {
      ASSERT_EQ(ApplyOperation(text, code), reference::Apply(text, code))
          << "case " << i << " code " << int(code);
    }
  }
}

// UTF-8 bytes of a UTF-16 text without surrogates.
std::string ToUtf8(WideView text) {
  std::string out;
  for (char16_t c : text) {
    // One byte below 0x80, two below 0x800 (U+00A0 gives C2 A0), three otherwise (U+3000 gives E3
    // 80 80).
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST(OperationPropertyTest, Utf8UnitsGiveTheSameTextAsUtf16) {
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    WideString text = testsupport::RandomText(rng);
    // Characters whose UTF-8 bytes resemble U+3000 in part: E3 80 xx, xx 80 80.
    if (i % 3 == 0) text.insert(0, u"\u3001\u3040 ");
    // The UTF-8 result must equal the UTF-16 result converted, which means matching U+3000 only on
    // all three of its bytes.
    const std::string bytes = ToUtf8(text);
    for (std::uint8_t code = 1; code <= 6; ++code) {
      ASSERT_EQ(units::ApplyOperationTo<char>(bytes, code), ToUtf8(ApplyOperation(text, code)))
          << "case " << i << " code " << int(code);
    }
  }
}

// Collapsing twice must equal collapsing once. Each shrink removes one line from every run, so
// twenty rounds must equal deleting all blank lines for any run of up to twenty lines.
TEST(OperationPropertyTest, RepeatedShrinkEmptiesEveryRunCollapseIsIdempotent) {
  std::mt19937 rng(3);
  for (int i = 0; i < 2000; ++i) {
    const WideString text = testsupport::RandomText(rng);
    const WideString once = ApplyOperation(text, opCollapseBlankRuns);
    ASSERT_EQ(ApplyOperation(once, opCollapseBlankRuns), once);
    WideString shrunk = text;
    for (int round = 0; round < 20; ++round) shrunk = ApplyOperation(shrunk, opShrinkBlankRuns);
    ASSERT_EQ(shrunk, ApplyOperation(text, opDeleteBlankLines));
  }
}

}  // namespace
