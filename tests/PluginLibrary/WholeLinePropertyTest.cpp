// For many random documents, whole-line selections in both directions and
// every operation: widening and writing back leave the text above and below
// alone, put the operation's result in between, select it, and keep the caret
// at the end where it stood. Fixed seed, with and without soft wrap.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BlankLineOperations.h"
#include "HostWindow.h"
#include "LineSplit.h"
#include "MessageTrace.h"
#include "PluginLibrary.h"
#include "RandomDocument.h"

namespace {

// Where the editor's logical lines start; a final terminator opens an empty
// last line.
std::vector<std::size_t> LineStarts(const std::u16string& text) {
  std::vector<std::size_t> starts{0};
  std::size_t at = 0;
  units::ForEachLine(std::u16string_view(text), [&](std::u16string_view line) {
    at += line.size();
    if (units::LineBreakKind(line) != lbNone) starts.push_back(at);
  });
  return starts;
}

bool EndsInLoneCr(const std::u16string& text) { return units::LineBreakKind(std::u16string_view(text)) == lbCR; }

bool Before(POINT a, POINT b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

struct Range {
  std::size_t start, end;  // offsets
};

// The whole lines that widening a selection from line `first` to `last`
// (column `lastColumn`) takes in.
Range WholeLines(const std::u16string& text, std::int32_t first, std::int32_t last,
                 std::int32_t lastColumn) {
  const std::vector<std::size_t> starts = LineStarts(text);
  Range r{starts[first], starts[last]};
  if (first == last || lastColumn != 0) {
    r.end = last + 1 < std::int32_t(starts.size()) ? starts[last + 1] : text.size();
  }
  return r;
}

class WholeLinePropertyTest : public ::testing::TestWithParam<int> {};

TEST_P(WholeLinePropertyTest, WritesTheOperationsResultInPlace) {
  std::mt19937 rng(20240611u + GetParam());
  SimulatedHost host;
  HostWindow window(host);
  host.SetLogging(false);

  for (int round = 0; round < 2500; ++round) {
    const std::u16string doc = randomdoc::RandomDocument(rng);
    host.SetText(doc);
    host.SetWrapWidth(GetParam());

    // Two random points; the anchor is the one picked first.
    auto randomPoint = [&] {
      const std::int32_t line = randomdoc::Pick(rng, 0, host.LineCount() - 1);
      return POINT{randomdoc::Pick(rng, 0, std::int32_t(host.LineText(line).size())), line};
    };
    const POINT anchor = randomPoint();
    const POINT caret = randomPoint();
    host.Select(anchor, caret);
    const bool caretAtEnd = Before(anchor, caret);
    const POINT first = caretAtEnd ? anchor : caret;
    const POINT last = caretAtEnd ? caret : anchor;
    const std::uint8_t op = static_cast<std::uint8_t>(randomdoc::Pick(rng, 1, 6));
    SCOPED_TRACE("round " + std::to_string(round) + " op " + std::to_string(op) + " doc " +
                 trace::Text(doc) + " from " + trace::Point('L', anchor) + " to " +
                 trace::Point('L', caret));

    ExpandSelectionToLines(window.Handle());
    const Range lines = WholeLines(doc, first.y, last.y, last.x);
    const std::u16string selected = doc.substr(lines.start, lines.end - lines.start);
    ASSERT_EQ(host.SelectedText(), selected);

    const std::u16string result = ApplyOperation(selected, op);
    ReplaceSelectionByLines(window.Handle(), result);
    ASSERT_EQ(host.Text(), doc.substr(0, lines.start) + result + doc.substr(lines.end));
    // A result that ends in a lone CR above a line that begins with LF joins
    // it into one CR LF line, and no editor position lies between the two.
    if (EndsInLoneCr(result) && lines.end < doc.size() && doc[lines.end] == u'\n') continue;
    ASSERT_EQ(host.SelectedText(), result);
    if (!result.empty()) {
      ASSERT_EQ(Before(host.Anchor(), host.Caret()), caretAtEnd);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Unwrapped, WholeLinePropertyTest, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(SoftWrap, WholeLinePropertyTest, ::testing::Values(4));

}  // namespace
