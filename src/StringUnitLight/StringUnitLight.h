// Whitespace and line-terminator helpers on wide (UTF-16) strings.
// All of them are pure: they read their arguments and return a new value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// A counted UTF-16 string with value semantics, on every platform.
using WideString = std::u16string;
using WideView = std::u16string_view;

enum TLineBreakKind : std::uint8_t { lbCRLF = 0, lbCR = 1, lbLF = 2, lbNone = 3 };

// S without leading and trailing units at or below U+0020.
WideString Trim(WideView s);
// S without its leading run of set members.
WideString TrimLeftSet(WideView s, WideView set);
// S without its trailing run of set members.
WideString TrimRightSet(WideView s, WideView set);
// TrimRightSet, then TrimLeftSet.
WideString TrimSet(WideView s, WideView set);
// Which terminator S ends with; only its end is examined.
TLineBreakKind GetLineBreakKind(WideView s);
// True when sub occurs in text at the 1-based position pos. Compared with
// CompareStringW (user default locale, no flags).
bool MatchAt(WideView sub, WideView text, std::int32_t pos);

// The same tests for any code-unit type (UTF-16 here, UTF-8 in the
// command-line tool); every unit at or below 0x20 is one ASCII character in
// both encodings.
namespace units {

template <class Unit>
constexpr bool IsControlOrSpace(Unit u) {
  return static_cast<std::make_unsigned_t<Unit>>(u) <= 0x20;
}

// Trim(s) is empty.
template <class Unit>
constexpr bool TrimsToEmpty(std::basic_string_view<Unit> s) {
  for (Unit u : s) {
    if (!IsControlOrSpace(u)) return false;
  }
  return true;
}

template <class Unit>
constexpr TLineBreakKind LineBreakKind(std::basic_string_view<Unit> s) {
  const std::size_t n = s.size();
  if (n >= 2 && s[n - 2] == Unit('\r') && s[n - 1] == Unit('\n')) return lbCRLF;
  if (n >= 1 && s[n - 1] == Unit('\n')) return lbLF;
  if (n >= 1 && s[n - 1] == Unit('\r')) return lbCR;
  return lbNone;
}

}  // namespace units
