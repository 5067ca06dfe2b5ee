#include "lines/LineRange.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

#include "edit/BlankLineStream.h"
#include "edit/StreamSink.h"
#include "edit/WholeTextEdit.h"
#include "lines/LineRangeWalk.h"
#include "scan/LineScan.h"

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

// Lines A to B as [begin, end) of the text: from the start of A to the start
// of B + 1, or to the end of the text; empty when A lies past the end.
template <class Unit>
std::pair<std::size_t, std::size_t> RangeSpan(std::basic_string_view<Unit> text, TLineRange range) {
  std::int64_t lines = std::int64_t{range.first} - 1;
  const std::size_t begin = PassLineEnds(text, lines, true).lastEnd;
  if (lines > 0) return {text.size(), text.size()};
  lines = std::int64_t{range.last} - range.first + 1;
  const std::size_t length = PassLineEnds(text.substr(begin), lines, true).lastEnd;
  return {begin, lines == 0 ? begin + length : text.size()};
}

// Checked before anything goes out, so that a file gets nothing written.
template <class Unit>
void RefuseNulInRange(std::basic_string_view<Unit> text, const TOperation& op, TLineRange range) {
  constexpr auto kNone = std::basic_string_view<Unit>::npos;
  if (!RefusesNul(op) || text.find(Unit(0)) == kNone) return;
  const auto [begin, end] = RangeSpan(text, range);
  if (text.substr(begin, end - begin).find(Unit(0)) != kNone) {
    throw std::runtime_error("--lines cannot work on lines that hold a NUL character");
  }
}

void WalkRange(std::string_view bytes, std::string_view fullWidthSpace, const TOperation& op, TLineRange range,
               TStreamSink& sink) {
  RefuseNulInRange(bytes, op, range);
  // Refused above where it must be: the walk need not look again.
  TLineRangeWalk<TByteUnits> walk(MakeBlankLineWalk(op, TUnitLayout::Bytes, fullWidthSpace), range, false);
  walk.Feed(bytes, true, sink);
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
  std::string out;
  out.reserve(utf8.size());
  TStringSink sink(out);
  WalkRange(utf8, TByteUnits::kFullWidthSpace, op_, range_, sink);
  return out;
}

void TLineRangeEdit::Emit(std::string_view utf8, const TByteSink& sink) const {
  Emit(utf8, TByteUnits::kFullWidthSpace, sink);
}

void TLineRangeEdit::Emit(std::string_view bytes, std::string_view fullWidthSpace, const TByteSink& sink) const {
  TGatheringSink gathering(sink);
  WalkRange(bytes, fullWidthSpace, op_, range_, gathering);
  gathering.Flush();
}

std::u16string TLineRangeEdit::Apply(std::u16string_view utf16) const {
  RefuseNulInRange(utf16, op_, range_);
  const auto [begin, end] = RangeSpan(utf16, range_);
  std::u16string out(utf16.substr(0, begin));
  out += ApplyBackwards(op_, utf16.substr(begin, end - begin));
  out += utf16.substr(end);
  return out;
}

}  // namespace cli
