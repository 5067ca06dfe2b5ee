#include "lines/LineRange.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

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

}  // namespace

std::optional<TLineRange> ParseLineRange(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = ParseLineNumber(text.substr(0, colon));
  const auto last = ParseLineNumber(text.substr(colon + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return TLineRange{*first, *last};
}

void RefuseNulInRange(std::string_view text, TUnitLayout layout, const TOperation& op, TLineRange range) {
  if (layout == TUnitLayout::Bytes) return RefuseNulInRange(text, op, range);
  // Units in the machine's order, made only for a text that holds a zero unit.
  const bool big = layout == TUnitLayout::Utf16BE;
  bool nul = false;
  for (std::size_t i = 0; i + 1 < text.size() && !nul; i += 2) nul = text[i] == '\0' && text[i + 1] == '\0';
  if (!nul) return;
  std::u16string units(text.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(text[2 * i]);
    const auto second = static_cast<unsigned char>(text[2 * i + 1]);
    units[i] = static_cast<char16_t>(big ? (first << 8) | second : (second << 8) | first);
  }
  RefuseNulInRange(std::u16string_view(units), op, range);
}

}  // namespace cli
