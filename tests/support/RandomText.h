// Random texts for property tests: empty lines, lines of white space
// (spaces, tabs, U+3000, form feed) and lines of anything, ended by CR LF,
// CR, LF or, for the last line only by chance, nothing.
#pragma once

#include <random>
#include <string>

namespace testsupport {

inline std::u16string RandomText(std::mt19937& rng, int maxLines = 12) {
  static const std::u16string kWhite = u" \t\u3000\x0C";
  static const std::u16string kAny = std::u16string(u" \t\u3000\x0C" u"ab\u00A0") + char16_t(0);
  static const char16_t* const kTerminators[] = {u"\r\n", u"\r", u"\n", u""};
  auto pick = [&rng](int top) { return std::uniform_int_distribution<int>(0, top)(rng); };

  std::u16string text;
  const int lines = pick(maxLines);
  for (int i = 0; i < lines; ++i) {
    const int kind = pick(2);  // 0 empty, 1 white space, 2 anything
    const int length = kind == 0 ? 0 : pick(3);
    const std::u16string& alphabet = kind == 1 ? kWhite : kAny;
    for (int j = 0; j < length; ++j) text += alphabet[pick(static_cast<int>(alphabet.size()) - 1)];
    text += kTerminators[pick(3)];
  }
  return text;
}

}  // namespace testsupport
