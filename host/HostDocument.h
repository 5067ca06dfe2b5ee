// The editor's text as UTF-16 code units, with its logical lines derived from
// it: a line ends at CR LF, a lone CR or a lone LF, and a final terminator
// opens an empty last line.
// Invariant: lines_ holds exactly the offsets that follow a terminator in
// text_ (a CR directly followed by LF is one terminator), plus 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LineStarts.h"
#include "SplitVector.h"

class HostDocument {
 public:
  explicit HostDocument(std::u16string_view text = {});

  std::int32_t Size() const { return static_cast<std::int32_t>(text_.Size()); }
  std::u16string Text() const { return Substr(0, Size()); }
  bool TextEquals(std::u16string_view text) const { return text_.Equals(std::span(text.data(), text.size())); }
  std::u16string Substr(std::int32_t at, std::int32_t count) const;
  // Copies [at, at + count) to dest, which holds count units.
  void CopyOut(std::int32_t at, std::int32_t count, char16_t* dest) const { text_.CopyOut(at, count, dest); }
  void SetText(std::u16string_view text);
  // Replaces [at, at + count) by `text`; lines follow the new text.
  void Replace(std::int32_t at, std::int32_t count, std::u16string_view text);

  std::int32_t LineCount() const { return lines_.Count(); }
  std::int32_t LineStart(std::int32_t line) const { return lines_.Start(line); }
  // Where the line's terminator begins (its end column = this minus its start).
  std::int32_t LineContentEnd(std::int32_t line) const;
  std::int32_t LineLength(std::int32_t line) const { return LineContentEnd(line) - LineStart(line); }
  std::int32_t LineOf(std::int32_t offset) const { return lines_.LineOf(offset); }

 private:
  // True when a line starts at `offset` (0 < offset <= Size()).
  bool StartsLine(std::int32_t offset) const;
  // The offsets in [from, to] at which a line starts, 0 left out, into found.
  void FindStarts(std::int32_t from, std::int32_t to, std::vector<std::int32_t>& found) const;

  SplitVector<char16_t> text_;
  LineStarts lines_;
  std::vector<std::int32_t> found_;  // scratch of Replace, kept to spare an allocation per edit
};
