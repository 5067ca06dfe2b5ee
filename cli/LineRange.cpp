#include "LineRange.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "BlankLineOperations.h"
#include "BlankRunLimit.h"
#include "GapwrightControl.h"
#include "HostWindow.h"
#include "LineSplit.h"
#include "SimulatedHost.h"
#include "StandIn.h"
#include "Utf.h"

namespace cli {
namespace {

// A line number; numbers past the largest index become the largest.
std::optional<std::int32_t> ParseLineNumber(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
    value = std::numeric_limits<std::uint64_t>::max();
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

// The menu answers `code` for as long as this object lives.
class TMenuChoice {
 public:
  explicit TMenuChoice(std::uint8_t code) { standin::SetMenuChoice(code); }
  ~TMenuChoice() { standin::Reset(); }
  TMenuChoice(const TMenuChoice&) = delete;
  TMenuChoice& operator=(const TMenuChoice&) = delete;
};

// Offset of the start of line `index` (0-based), or the text's size.
template <class Unit>
std::size_t LineStartOffset(std::basic_string_view<Unit> text, std::int64_t index) {
  std::size_t start = 0;
  for (; index > 0 && start < text.size(); --index) start = units::LineEnd(text, start);
  return start;
}

// The user selects lines A to B from column 0 of A to column 0 of B + 1 (to
// the end of B when it is the last line) and picks the operation.
std::u16string RunCommandOnLines(std::u16string_view text, std::uint8_t code, TLineRange range) {
  SimulatedHost host(text);
  host.SetLogging(false);
  const std::int32_t count = host.LineCount();
  const std::int32_t top = range.first - 1;
  if (top >= count) return std::u16string(text);
  const std::int32_t bottom = std::min(range.last, count) - 1;
  const POINT anchor{0, top};
  const POINT caret = bottom + 1 < count
                          ? POINT{0, bottom + 1}
                          : POINT{static_cast<LONG>(host.LineText(bottom).size()), bottom};
  // An empty selection would make the command work on the whole text.
  if (caret.x == anchor.x && caret.y == anchor.y) return std::u16string(text);
  host.Select(anchor, caret);
  // The plug-in reads the selection up to its first U+0000 and would leave
  // the lines after it as they are, or garble them.
  if (host.SelectedText().find(u'\0') != std::u16string::npos) {
    throw std::runtime_error("--lines cannot work on lines that hold a NUL character");
  }
  const std::u16string selected = host.SelectedText();
  HostWindow window(host);
  {
    TMenuChoice choice(code);
    OnCommand(window.Handle());
  }
  // The command stops any failure at its boundary, as the editor needs, and a
  // failed run leaves the text half written: check the result before it is
  // passed on.
  const std::size_t begin = LineStartOffset(text, top);
  const std::u16string expected = std::u16string(text.substr(0, begin)) +
                                  ApplyOperation(selected, code) +
                                  std::u16string(text.substr(begin + selected.size()));
  std::u16string result = host.Text();
  if (result != expected) throw std::runtime_error("the plug-in's command did not complete");
  return result;
}

template <class Unit>
std::basic_string<Unit> LimitOnLines(std::basic_string_view<Unit> text, std::size_t max, TLineRange range) {
  const std::size_t begin = LineStartOffset(text, range.first - 1);
  const std::size_t end = begin + LineStartOffset(text.substr(begin), std::int64_t{range.last} - range.first + 1);
  std::basic_string<Unit> out(text.substr(0, begin));
  LimitBlankRunsTo(text.substr(begin, end - begin), max, out);
  out.append(text.substr(end));
  return out;
}

}  // namespace

std::optional<TLineRange> ParseLineRange(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = ParseLineNumber(text.substr(0, colon));
  const auto last = ParseLineNumber(text.substr(colon + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return TLineRange{*first, *last};
}

std::string TLineRangeEdit::Apply(std::string_view utf8) const {
  if (op_.IsLimit()) return LimitOnLines(utf8, op_.max, range_);
  return Utf16ToUtf8(Apply(Utf8ToUtf16(utf8)));
}

std::u16string TLineRangeEdit::Apply(std::u16string_view utf16) const {
  if (op_.IsLimit()) return LimitOnLines(utf16, op_.max, range_);
  return RunCommandOnLines(utf16, op_.code, range_);
}

}  // namespace cli
