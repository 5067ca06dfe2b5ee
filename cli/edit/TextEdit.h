// What the tool does to a decoded text: one edit, for UTF-8 bytes and for
// UTF-16 code units alike. Two kinds: the operation on the whole text
// (WholeTextEdit.h) and on a range of lines (lines/LineRange.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cli {

// Receives an edit's output in order, piece by piece.
using TByteSink = std::function<void(std::string_view)>;

class TTextEdit {
 public:
  virtual ~TTextEdit() = default;
  virtual std::string Apply(std::string_view utf8) const = 0;
  virtual std::u16string Apply(std::u16string_view utf16) const = 0;
  // Appends the edited text to out.
  virtual void ApplyTo(std::string_view utf8, std::string& out) const { out += Apply(utf8); }
  // Hands the edited text to sink in order, as one piece or several.
  virtual void Emit(std::string_view utf8, const TByteSink& sink) const { sink(Apply(utf8)); }
  // The same on bytes of an encoding that writes U+0000 to U+0020 as those
  // single bytes, never uses such a byte inside another character, and
  // writes U+3000 as fullWidthSpace: cp932 (81 40) and EUC-JP (A1 A1).
  virtual void Emit(std::string_view bytes, std::string_view fullWidthSpace, const TByteSink& sink) const = 0;
  // Appends what Emit hands on to out.
  virtual void ApplyTo(std::string_view bytes, std::string_view fullWidthSpace, std::string& out) const {
    Emit(bytes, fullWidthSpace, [&out](std::string_view piece) { out += piece; });
  }
};

}  // namespace cli
