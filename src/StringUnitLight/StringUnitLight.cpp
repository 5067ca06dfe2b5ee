/*
 * Trims UTF-16 text by the shared control-or-space test or by a caller-given set, reports the
 * trailing terminator through the units templates, and matches a substring at a 1-based position
 * through CompareStringW.
 */
#include "StringUnitLight.h"

#include "Win32Api.h"

namespace {

// Linear search of set for each unit. An empty set matches nothing, so the set trims then return s
// unchanged.
bool IsMember(char16_t c, WideView set) { return set.find(c) != WideView::npos; }

}  // namespace

WideString Trim(WideView s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && units::IsControlOrSpace(s[i])) ++i;
  // Every unit is control or space, so the backward scan is skipped.
  if (i == n) return WideString();
  std::size_t j = n;
  while (j > i && units::IsControlOrSpace(s[j - 1])) --j;
  return WideString(s.substr(i, j - i));
}

WideString TrimLeftSet(WideView s, WideView set) {
  std::size_t i = 0;
  while (i < s.size() && IsMember(s[i], set)) ++i;
  return WideString(s.substr(i));
}

WideString TrimRightSet(WideView s, WideView set) {
  std::size_t j = s.size();
  while (j > 0 && IsMember(s[j - 1], set)) --j;
  return WideString(s.substr(0, j));
}

WideString TrimSet(WideView s, WideView set) { return TrimLeftSet(TrimRightSet(s, set), set); }

TLineBreakKind GetLineBreakKind(WideView s) { return units::LineBreakKind(s); }

bool MatchAt(WideView sub, WideView text, std::int32_t pos) {
  if (text.empty() || sub.empty() || pos < 1) return false;
  // 64-bit arithmetic: pos near INT32_MAX must not wrap.
  if (static_cast<std::int64_t>(pos) >
      static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(sub.size()) + 1) {
    return false;
  }
  // Example: text of 5 units, sub of 2 and pos 4 pass the check above (4 <= 4), and the comparison
  // starts at zero-based unit 3, covering units 3 and 4.
  const int length = static_cast<int>(sub.size());
  return CompareStringW(LOCALE_USER_DEFAULT, 0, reinterpret_cast<LPCWCH>(sub.data()), length,
                        reinterpret_cast<LPCWCH>(text.data() + (pos - 1)), length) == CSTR_EQUAL;
}
