// Random documents for property and fuzz tests of the editor access: lines
// ended by CR LF, CR or LF at random (the last one perhaps by nothing), blank
// lines of every kind (empty, spaces, tabs, U+3000, control characters, mixes
// of them) between lines of text. No U+0000: the host's texts end there.
#pragma once

#include <random>
#include <string>

namespace randomdoc {

inline int Pick(std::mt19937& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// One line's characters, without terminator.
inline std::u16string RandomLineBody(std::mt19937& rng) {
  static const std::u16string kBlankSets[] = {
      u"",                      // empty
      u" ",                     // spaces
      u"\t",                    // tabs
      u"\u3000",                // full-width spaces: not blank, emptied by one operation
      u"\x01\x0B\x0C\x1F",      // control characters other than CR and LF
      u" \t\u3000",             // mixed white space
      u" \t\x0B\x1F",           // mixed blank
  };
  static const std::u16string kText = u"ab xy\u3000\u00A0\t";
  const int kind = Pick(rng, 0, 9);
  std::u16string body;
  if (kind < 7) {
    const std::u16string& set = kBlankSets[kind];
    if (!set.empty()) {
      for (int n = Pick(rng, 1, 3); n > 0; --n) body += set[Pick(rng, 0, int(set.size()) - 1)];
    }
    return body;
  }
  for (int n = Pick(rng, 1, 4); n > 0; --n) body += kText[Pick(rng, 0, int(kText.size()) - 1)];
  return body;
}

inline std::u16string RandomTerminator(std::mt19937& rng) {
  static const char16_t* const kTerminators[] = {u"\r\n", u"\r", u"\n"};
  return kTerminators[Pick(rng, 0, 2)];
}

// Up to maxLines lines; every line but the last has a terminator, the last
// has one or not by chance.
inline std::u16string RandomDocument(std::mt19937& rng, int maxLines = 12) {
  std::u16string text;
  const int lines = Pick(rng, 0, maxLines);
  for (int i = 0; i < lines; ++i) {
    text += RandomLineBody(rng);
    if (i + 1 < lines || Pick(rng, 0, 1) == 1) text += RandomTerminator(rng);
  }
  return text;
}

}  // namespace randomdoc
