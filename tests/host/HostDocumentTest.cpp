#include "HostDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The lines a text divides into, each as [start, content end), found the
// plain way: one pass over the text.
struct NaiveLine {
  std::int32_t start;
  std::int32_t contentEnd;
};

std::vector<NaiveLine> NaiveLines(const std::u16string& text) {
  std::vector<NaiveLine> lines;
  std::int32_t start = 0;
  const auto size = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < size; ++i) {
    if (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
      lines.push_back({start, i});
      start = i + 2;
      ++i;
    } else if (text[i] == u'\r' || text[i] == u'\n') {
      lines.push_back({start, i});
      start = i + 1;
    }
  }
  lines.push_back({start, size});
  return lines;
}

void ExpectMatches(const HostDocument& document, const std::u16string& model) {
  ASSERT_EQ(document.Text(), model);
  ASSERT_TRUE(document.TextEquals(model));
  ASSERT_FALSE(document.TextEquals(model + u"x"));
  if (!model.empty()) {
    std::u16string other = model;
    other.back() = other.back() == u'a' ? u'b' : u'a';  // differs in the last unit, past any gap
    ASSERT_FALSE(document.TextEquals(other));
  }
  const std::vector<NaiveLine> lines = NaiveLines(model);
  ASSERT_EQ(document.LineCount(), static_cast<std::int32_t>(lines.size()));
  for (std::int32_t i = 0; i < document.LineCount(); ++i) {
    ASSERT_EQ(document.LineStart(i), lines[i].start) << "line " << i;
    ASSERT_EQ(document.LineContentEnd(i), lines[i].contentEnd) << "line " << i;
  }
}

TEST(HostDocument, SplitsAtEveryKindOfTerminator) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  const std::vector<Case> cases = {
      {u"", {u""}},
      {u"abc", {u"abc"}},
      {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
      {u"a\r\n", {u"a", u""}},  // a final terminator opens an empty last line
      {u"\r", {u"", u""}},
      {u"\n\r", {u"", u"", u""}},  // LF then CR: two terminators
      {u"\r\r\n", {u"", u"", u""}},
      {u"x\r\n\r\ny", {u"x", u"", u"y"}},
  };
  for (const Case& c : cases) {
    const HostDocument document(c.text);
    ASSERT_EQ(document.LineCount(), static_cast<std::int32_t>(c.lines.size()));
    for (std::int32_t i = 0; i < document.LineCount(); ++i) {
      EXPECT_EQ(document.Substr(document.LineStart(i), document.LineLength(i)), c.lines[i]);
    }
  }
}

TEST(HostDocument, ACrWrittenBeforeAnLfJoinsTheTwoLines) {
  HostDocument document(u"a\n\nb");
  ASSERT_EQ(document.LineCount(), 3);
  document.Replace(2, 0, u"x\r");  // "a\n" "x\r" "\n" "b"
  EXPECT_EQ(document.Text(), u"a\nx\r\nb");
  EXPECT_EQ(document.LineCount(), 3);
  ExpectMatches(document, u"a\nx\r\nb");
}

TEST(HostDocument, SplittingACrLfMakesTwoTerminators) {
  HostDocument document(u"a\r\nb");
  document.Replace(2, 0, u"x");
  ExpectMatches(document, u"a\rx\nb");
  EXPECT_EQ(document.LineCount(), 3);
  document.Replace(2, 1, u"");  // and removing it joins them again
  ExpectMatches(document, u"a\r\nb");
}

// Only CR and LF end lines, among units just above and below CR, ones whose
// low or high byte is CR or LF, and ones above 0x7FFF, at every position of
// texts of every length up to a few blocks of eight.
TEST(HostDocument, OnlyCrAndLfEndLinesAmongUnitsOfEveryKind) {
  std::mt19937 random(31);
  const std::u16string alphabet = {u'a',          u'\r',         u'\n',         u'\t',         u'\0',
                                   char16_t(0x0C), char16_t(0x0E), char16_t(0x0D0D), char16_t(0x0A00),
                                   char16_t(0x800D), char16_t(0xFFFF), u'\u3000'};
  for (int round = 0; round < 400; ++round) {
    std::u16string model(random() % 41, u'a');
    for (char16_t& unit : model) unit = alphabet[random() % alphabet.size()];
    HostDocument document(model);
    ASSERT_NO_FATAL_FAILURE(ExpectMatches(document, model)) << "round " << round;
    // An edit finds the starts of its own stretch anew.
    const auto at = static_cast<std::int32_t>(random() % (model.size() + 1));
    const std::u16string inserted = model;
    document.Replace(at, 0, inserted);
    model.insert(at, inserted);
    ASSERT_NO_FATAL_FAILURE(ExpectMatches(document, model)) << "round " << round;
  }
}

// Random edits, some anywhere and some walking down the text as the
// write-back does, checked after each against a plain string.
TEST(HostDocument, RandomEditsMatchAPlainString) {
  std::mt19937 random(20240517);
  const std::u16string alphabet = u"ab\r\n\r\n ";
  auto randomText = [&](int maxLength) {
    std::u16string text(random() % (maxLength + 1), u'a');
    for (char16_t& unit : text) unit = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 200; ++round) {
    std::u16string model = randomText(60);
    HostDocument document(model);
    ExpectMatches(document, model);
    std::int32_t walk = 0;
    for (int edit = 0; edit < 60; ++edit) {
      const auto size = static_cast<std::int32_t>(model.size());
      const bool walking = random() % 2 == 0;
      std::int32_t at = walking ? std::min(walk, size) : static_cast<std::int32_t>(random() % (size + 1));
      const auto count = static_cast<std::int32_t>(random() % (std::min(size - at, 6) + 1));
      const std::u16string text = randomText(6);
      document.Replace(at, count, text);
      model.replace(at, count, text);
      walk = at + static_cast<std::int32_t>(text.size()) + static_cast<std::int32_t>(random() % 4);
      ASSERT_NO_FATAL_FAILURE(ExpectMatches(document, model)) << "round " << round << " edit " << edit;
      const auto probe = static_cast<std::int32_t>(random() % (model.size() + 1));
      const std::vector<NaiveLine> lines = NaiveLines(model);
      std::int32_t expected = 0;
      while (expected + 1 < static_cast<std::int32_t>(lines.size()) && lines[expected + 1].start <= probe) ++expected;
      ASSERT_EQ(document.LineOf(probe), expected);
    }
  }
}

}  // namespace
