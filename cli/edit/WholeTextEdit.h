// The operation on a whole text: ApplyForwards walks forward over bytes
// with the vector searches and needs no more than the current run of blank
// lines; UTF-16 texts go through the plug-in's engine, which walks from the
// last line up (ApplyBackwards).
#pragma once

#include <string>
#include <string_view>

#include "edit/CodeUnits.h"
#include "edit/Operation.h"
#include "edit/TextEdit.h"

namespace cli {

std::u16string ApplyBackwards(const TOperation& op, std::u16string_view utf16);

// Appends the result to out. bytes: UTF-8, or bytes of an encoding that
// writes U+3000 as fullWidthSpace (cp932, EUC-JP) as TTextEdit::ApplyTo
// takes them.
void ApplyForwards(const TOperation& op, std::string_view bytes, std::string_view fullWidthSpace, std::string& out);
// Hands the result to sink in order while it is made, small stretches
// gathered into blocks.
void EmitForwards(const TOperation& op, std::string_view bytes, std::string_view fullWidthSpace,
                  const TByteSink& sink);

// The operation on the whole text: bytes by the forward walk, UTF-16 by the
// engine. Every run of blank lines lies between non-blank lines and is
// edited on its own, so the text may come in pieces.
class TWholeTextEdit : public TTextEdit {
 public:
  explicit TWholeTextEdit(TOperation op) : op_(op) {}
  std::string Apply(std::string_view utf8) const override {
    std::string out;
    ApplyForwards(op_, utf8, TByteUnits::kFullWidthSpace, out);
    return out;
  }
  std::u16string Apply(std::u16string_view utf16) const override { return ApplyBackwards(op_, utf16); }
  void ApplyTo(std::string_view utf8, std::string& out) const override {
    ApplyForwards(op_, utf8, TByteUnits::kFullWidthSpace, out);
  }
  void ApplyTo(std::string_view bytes, std::string_view fullWidthSpace, std::string& out) const override {
    ApplyForwards(op_, bytes, fullWidthSpace, out);
  }
  // The forward walk, its output going on as it is made: a long run of
  // blank lines that grows is never held whole.
  void Emit(std::string_view utf8, const TByteSink& sink) const override {
    EmitForwards(op_, utf8, TByteUnits::kFullWidthSpace, sink);
  }
  void Emit(std::string_view bytes, std::string_view fullWidthSpace, const TByteSink& sink) const override {
    EmitForwards(op_, bytes, fullWidthSpace, sink);
  }

 private:
  TOperation op_;
};

}  // namespace cli
